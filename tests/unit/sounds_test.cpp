// Sound effects and the music track slot without a sound card: the effects' bytes, the voices
// playSound asks for, the slot's states, the volume steps it records and the hook's rules.
#include "harness.h"

#include <algorithm>
#include <cstdlib>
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

// How far the speaker moves at sample point i: 0 is silence.
int swing(SAMPLE *s, int i) {
    return bytesOf(s)[i] - 128;
}

// The points where the wave rises through silence between sample points from and to: the
// starts of its cycles (the rounding to whole values leaves runs of 0 around them).
std::vector<int> rises(SAMPLE *s, int from, int to) {
    std::vector<int> r;
    int last = 0;
    for (int i = from; i < to; i++) {
        int x = swing(s, i);
        if (x > 0 && last < 0) r.push_back(i);
        if (x) last = x;
    }
    return r;
}

// The pitch of a tone between sample points from and to, in Hz.
double pitchHz(SAMPLE *s, int from, int to) {
    std::vector<int> r = rises(s, from, to);
    if (r.size() < 2) return 0;
    return 44100.0 * (r.size() - 1) / (r.back() - r.front());
}

// The pitch of its first three cycles, from silence at point 0.
double startHz(SAMPLE *s) {
    std::vector<int> r = rises(s, 0, s->len);
    return r.size() < 3 ? 0 : 3 * 44100.0 / r[2];
}

int loudest(SAMPLE *s, int from, int to) {
    int m = 0;
    for (int i = from; i < to; i++) m = std::max(m, std::abs(swing(s, i)));
    return m;
}

// What a player hears of each effect number: how long it lasts, how loud it is played (0..255)
// and the pitch it starts on (0: the buzz, whose bytes wrap and have no such pitch).
struct Heard {
    double seconds;
    int volume;
    double startHz;
};
const Heard heard[5] = {
    {0.057, 255, 351},  // a short tone, on every menu move
    {0.113, 255, 702},  // two notes, on every menu choice
    {2.0, 255, 140},    // a boom, on every succussion
    {0.25, 100, 0},     // a gated buzz, quieter, in the completion flashes
    {0.057, 100, 1404}, // a high short tone, quieter, in the countdown
};

TEST_F(Sounds, EachNumberPlaysItsOwnSoundOnceAtItsLoudness) {
    for (int n = 0; n < 5; n++) {
        SCOPED_TRACE(n);
        playedSamples.clear();
        playSound(n);
        ASSERT_EQ(playedSamples.size(), 1u);
        SAMPLE *s = const_cast<SAMPLE *>(playedSamples[0]);
        EXPECT_EQ(lastPlay.volume, heard[n].volume);
        EXPECT_EQ(lastPlay.pan, 128) << "centred";
        EXPECT_EQ(lastPlay.freq, 1000) << "at the pitch it was made at";
        EXPECT_EQ(lastPlay.loop, 0);
        // 8-bit unsigned mono at 44100 Hz, as the mixer is told.
        EXPECT_EQ(s->bits, 8);
        EXPECT_EQ(s->stereo, 0);
        EXPECT_EQ(s->freq, 44100);
        EXPECT_NEAR(s->len / 44100.0, heard[n].seconds, 0.001);
        // No click: every effect starts from silence, and the decaying tones end on it.
        EXPECT_EQ(swing(s, 0), 0);
        if (heard[n].startHz) {
            EXPECT_EQ(swing(s, s->len - 1), 0);
            // bewm falls fast: its first cycles are already below the pitch it starts on.
            EXPECT_NEAR(startHz(s) / heard[n].startHz, 1, n == 2 ? 0.1 : 0.02);
        }
    }
}

// A stretch of one tone: sample points from..to of an effect, at a pitch (0: falling), starting
// from a full swing of amplitude.
struct Tone {
    const char *what;
    SAMPLE *sample;
    int from, to;
    double hz;
    int amplitude;
};

// A tone dies away in one straight line from its full swing at the start of the effect to silence
// at its end: at every point the swing stays within amplitude * (length - i) / length, and every
// cycle reaches nearly that far.
void expectTone(const Tone &t) {
    SCOPED_TRACE(t.what);
    ASSERT_NE(t.sample, nullptr);
    const double len = t.sample->len;
    auto reach = [&](int i) { return t.amplitude * (len - i) / len; };
    int over = 0;
    for (int i = t.from; i < t.to; i++) over += std::abs(swing(t.sample, i)) > reach(i);
    EXPECT_EQ(over, 0) << "points louder than the decay allows";
    // A cycle long at the tone's pitch; bewm's cycles lengthen as it falls, to about 9000 points
    // halfway.
    int cycle = t.hz ? (int)(44100 / t.hz) + 2 : 10000;
    for (int w = t.from; w + cycle <= t.to && w + cycle < len * 0.9; w += cycle) {
        EXPECT_GE(loudest(t.sample, w, w + cycle), 0.98 * reach(w + cycle) - 1)
            << "the cycle from point " << w;
    }
    if (t.hz) {
        EXPECT_NEAR(pitchHz(t.sample, t.from, (t.from + 3 * t.to) / 4) / t.hz, 1, 0.02);
    }
}

TEST_F(Sounds, TonesKeepTheirPitchAndDieAwayInOneStraightDecay) {
    for (const Tone &t :
         {Tone{"plonk", plonk, 0, 2500, 351, 40}, Tone{"plink", plink, 0, 2500, 1404, 40},
          Tone{"bewm", bewm, 0, 88200, 0, 60}})
        expectTone(t);
}

// The first note, louder and an octave higher, sounds up to the last point before halfway; the
// second takes over there, under the same decay: no point from halfway on swings further than
// the second note can, and the first note's last cycle does.
TEST_F(Sounds, PlimplomChangesNoteHalfwayUnderOneDecay) {
    expectTone({"the first note", plimplom, 0, 2500, 702, 60});
    expectTone({"the second note", plimplom, 2500, 5000, 351, 40});
    EXPECT_GT(loudest(plimplom, 2437, 2500), 40 * 2500 / 5000);
}

TEST_F(Sounds, BewmFallsInPitchTowardsNothing) {
    std::vector<int> r = rises(bewm, 0, 88200);
    ASSERT_GE(r.size(), 20u);
    for (size_t k = 2; k < r.size(); k++)
        EXPECT_GT(r[k] - r[k - 1], r[k - 1] - r[k - 2]) << "cycle " << k;
    EXPECT_LT(44100.0 / (r.back() - r[r.size() - 2]), 10) << "Hz at the end";
}

// zappo: runs of 100 points that sound and 100 that are silent (a 220.5 Hz gate); where it
// sounds, a ramp that rises 2 a point at the start, not at all in the middle and falls 2 a point
// at the end, wrapping round the byte as it goes.
TEST_F(Sounds, ZappoIsAGatedWrappingRamp) {
    const unsigned char *z = bytesOf(zappo);
    ASSERT_EQ(zappo->len, 11025u);
    int wrong = 0, wraps = 0;
    for (int i = 0; i + 1 < 11025; i++) {
        if ((i / 100) % 2 == 1) {
            ASSERT_EQ(z[i], 128) << "gated sample point " << i;
            continue;
        }
        if ((i + 1) % 100 == 0) continue; // the run ends
        int rise = (z[i + 1] - z[i] + 128 + 256) % 256 - 128;
        double slope = 2.0 * (11025 - 2 * i) / 11025;
        wrong += std::abs(rise - slope) > 1;
        wraps += std::abs(z[i + 1] - z[i]) > 128;
    }
    EXPECT_EQ(wrong, 0) << "points off the ramp";
    EXPECT_GT(wraps, 20) << "the ramp runs round the byte again and again";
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

TEST_F(Sounds, PlaySoundPlaysEffectsZeroToFourOnlyOnce) {
    for (int n = 0; n <= 4; n++) EXPECT_EQ(voicesAskedForBy([n] { playSound(n); }), 1) << n;
    EXPECT_EQ(voicesAskedForBy([] { playSound(5); }), 0);
    EXPECT_EQ(voicesAskedForBy([] { playSound(-1); }), 0);
}

// ---- the track slot ----------------------------------------------------------------------

bool playing() {
    return playingTrack() != -1;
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
