// Sound effects and the music track slot without a sound card: the effects' bytes, the voices
// playSound asks for, the slot's states, the volume steps it records and the hook's rules.
#include "harness.h"

#include <functional>

#include <dumb.h>

#include "audio/sounds.h"

namespace {

class Sounds : public GameTest {
  protected:
    void TearDown() override {
        for (SAMPLE *s : {plonk, plimplom, bewm, zappo, plink})
            if (s) stop_sample(s);
        sndstate = -1;
        GameTest::TearDown();
    }
};

const unsigned char *bytesOf(SAMPLE *s) {
    return (const unsigned char *)s->data;
}

TEST_F(Sounds, EffectsAreUnsignedMonoAtTheirLengthsAndStartAndEndSilent) {
    // A byte inside each sine, worked out from its formula by hand: (128 + x truncated) mod 256,
    // at a point where an amplitude one off, or the decay applied twice, would change it.
    struct {
        SAMPLE *sample;
        unsigned long length;
        bool endsSilent; // the four decaying sines end on 128
        unsigned long inside;
        int insideByte;
    } effects[] = {{plonk, 2500, true, 1031, 150},   // sin(51.55) * 0.5876 * 40 = 22.55
                   {plimplom, 5000, true, 2499, 99}, // still the first note
                   {bewm, 88200, true, 31451, 159},  // sin(31451 / 207.255) * 0.6434 * 60 = 31.49
                   {zappo, 11025, false, 50, 227},   // x = 99.55
                   {plink, 2500, true, 1014, 151}};  // sin(202.8) * 0.5944 * 40 = 23.44
    for (auto &e : effects) {
        SCOPED_TRACE(e.length);
        ASSERT_NE(e.sample, nullptr);
        EXPECT_EQ(e.sample->bits, 8);
        EXPECT_EQ(e.sample->stereo, 0);
        EXPECT_EQ(e.sample->freq, 44100);
        ASSERT_EQ(e.sample->len, e.length);
        EXPECT_EQ(bytesOf(e.sample)[0], 128);
        if (e.endsSilent) {
            EXPECT_EQ(bytesOf(e.sample)[e.length - 1], 128);
        }
        EXPECT_EQ(bytesOf(e.sample)[e.inside], e.insideByte);
    }
}

TEST_F(Sounds, ZappoIsAGatedWrappingRamp) {
    const unsigned char *z = bytesOf(zappo);
    for (int i = 100; i < 11025; i++)
        if ((i / 100) % 2 == 1) {
            ASSERT_EQ(z[i], 128) << "gated sample point " << i;
        }
    EXPECT_EQ(z[50], 227);   // x = 99.55, truncated
    EXPECT_EQ(z[5450], 7);   // x = 5511.79: 128 + 5511 wraps to 7
    EXPECT_NE(z[5420], 128); // the sounding runs do sound
}

TEST_F(Sounds, PlimplomChangesNoteExactlyHalfway) {
    // Each point has one value under the first note's formula and another under the second's:
    // 2499 is still the first note (99, not 115), 2500 already the second (116, not 99).
    EXPECT_EQ(bytesOf(plimplom)[2499], 99);
    EXPECT_EQ(bytesOf(plimplom)[2500], 116);
}

// With the silent driver nothing is heard, but play_sample still hands out voices in turn,
// lowest free first: the voice numbers around a call show how many voices it asked for.
int voicesAskedForBy(const std::function<void()> &call) {
    for (SAMPLE *s : {plonk, plimplom, bewm, zappo, plink}) stop_sample(s);
    int before = play_sample(plonk, 0, 128, 1000, 0);
    call();
    int after = play_sample(plonk, 0, 128, 1000, 0);
    return after - before - 1;
}

TEST_F(Sounds, EachEffectPlaysAtItsVolumeCentredAsRecordedOnce) {
    struct {
        SAMPLE *sample;
        int volume;
    } effects[] = {{plonk, 255}, {plimplom, 255}, {bewm, 255}, {zappo, 100}, {plink, 100}};
    for (int n = 0; n < 5; n++) {
        playedSamples.clear();
        playSound(n);
        ASSERT_EQ(playedSamples, std::vector<const SAMPLE *>{effects[n].sample}) << n;
        EXPECT_EQ(lastPlay.volume, effects[n].volume) << n;
        EXPECT_EQ(lastPlay.pan, 128) << n;
        EXPECT_EQ(lastPlay.freq, 1000) << n;
        EXPECT_EQ(lastPlay.loop, 0) << n;
    }
}

TEST_F(Sounds, PlaySoundPlaysEffectsZeroToFourOnlyOnce) {
    for (int n = 0; n <= 4; n++) EXPECT_EQ(voicesAskedForBy([n] { playSound(n); }), 1) << n;
    EXPECT_EQ(voicesAskedForBy([] { playSound(5); }), 0);
    EXPECT_EQ(voicesAskedForBy([] { playSound(-1); }), 0);
}

// ---- the track slot ----------------------------------------------------------------------

// True while the slot has a player: setSndState then ignores a step outside 0..6, while with no
// player it records any step.
bool playing() {
    int saved = sndstate;
    setSndState(99);
    bool p = sndstate != 99;
    sndstate = saved;
    return p;
}

TEST_F(Sounds, TrackSlotMovesBetweenEmptyLoadedAndPlaying) {
    startTrack();
    EXPECT_FALSE(playing()) << "empty: nothing to start";
    loadTrack(17);
    EXPECT_FALSE(playing()) << "loading does not start";
    startTrack();
    EXPECT_TRUE(playing());
    stopTrack();
    EXPECT_FALSE(playing());
    startTrack();
    EXPECT_TRUE(playing()) << "a stopped track stays loaded";
    loadTrack(21);
    EXPECT_FALSE(playing()) << "loading another track stops the player";
    startTrack();
    EXPECT_TRUE(playing());
    unloadTrack();
    startTrack();
    EXPECT_FALSE(playing()) << "unloaded: empty";
}

// The lowest voice that no one holds.
int lowestFreeVoice() {
    int v = play_sample(plonk, 0, 128, 1000, 0);
    stop_sample(plonk);
    return v;
}

TEST_F(Sounds, StartingAPlayingTrackReplacesItsPlayer) {
    loadTrack(11);
    startTrack();
    int free = lowestFreeVoice();
    startTrack();
    EXPECT_EQ(lowestFreeVoice(), free) << "the old player gave its voice back";
    EXPECT_TRUE(playing());
}

TEST_F(Sounds, FailedLoadLeavesTheSlotEmpty) {
    for (int flavour : {25, -1}) {
        loadTrack(11);
        startTrack();
        loadTrack(flavour);
        EXPECT_FALSE(playing()) << flavour;
        startTrack();
        EXPECT_FALSE(playing()) << flavour;
    }
}

TEST_F(Sounds, VolumeStepsAreOnlyRecordedWhileNothingPlays) {
    for (int step : {3, 0, 6, 9}) {
        setSndState(step);
        EXPECT_EQ(sndstate, step);
    }
    setSndState(3);
    loadTrack(24);
    startTrack();
    EXPECT_EQ(sndstate, 3) << "starting a track leaves the step alone";
    EXPECT_TRUE(playing());
}

TEST_F(Sounds, StepSixStopsThePlayerAndKeepsTheTrack) {
    loadTrack(23);
    startTrack();
    setSndState(2);
    EXPECT_EQ(sndstate, 2);
    setSndState(7);
    EXPECT_EQ(sndstate, 2) << "outside 0..6 while playing: ignored";
    EXPECT_TRUE(playing());
    setSndState(6);
    EXPECT_EQ(sndstate, 6);
    EXPECT_FALSE(playing());
    startTrack();
    EXPECT_TRUE(playing()) << "the track stayed loaded";
}

// A fade down and back up, and a jump, while a six-channel module plays: every step sets channels
// 0 to 3 by its row, in channel order, and leaves channels 4 and 5 at the module's own 64.
TEST_F(Sounds, EachVolumeStepSetsTheFirstFourChannelsByItsRow) {
    const int rows[7][4] = {{64, 64, 64, 64}, {10, 10, 64, 64}, {10, 10, 10, 64}, {10, 10, 10, 10},
                            {0, 10, 10, 10},  {0, 0, 10, 10},   {0, 0, 0, 0}};
    loadTrack(23);
    startTrack();
    for (int step : {1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 5, 6}) {
        SCOPED_TRACE(step);
        channelVolumesSet.clear();
        setSndState(step);
        std::vector<ChannelVolume> want;
        for (int ch = 0; ch < 4; ch++) want.push_back({ch, rows[step][ch]});
        EXPECT_EQ(channelVolumesSet, want);
        if (step == 6) break; // the player, and its renderer, are gone
        for (int ch = 0; ch < 6; ch++)
            EXPECT_EQ(dumb_it_sr_get_channel_volume(lastRenderer, ch), ch < 4 ? rows[step][ch] : 64)
                << "channel " << ch;
    }
    EXPECT_FALSE(playing());
}

int handlerCalls = 0;
int handler() {
    handlerCalls++;
    return 270;
}

TEST_F(Sounds, HookCallsTheHandlerOnlyAtAudibleStepsAndOtherwiseSwallowsTheByte) {
    asdf(handler);
    for (int step = -1; step <= 6; step++) {
        sndstate = step;
        handlerCalls = 0;
        bool audible = step >= 0 && step <= 5;
        EXPECT_EQ(durka(nullptr, 4, 0xF0), audible ? 270 : 1) << "step " << step;
        EXPECT_EQ(handlerCalls, audible ? 1 : 0) << "step " << step;
    }
    asdf(nullptr);
    sndstate = 0;
    EXPECT_EQ(durka(nullptr, 4, 0x01), 1) << "no handler: the byte is still swallowed";
}

} // namespace
