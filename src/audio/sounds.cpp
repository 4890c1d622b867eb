// Sound: the five synthesised effects, the single music track slot, volume steps, music-event hook.
#include "audio/sounds.h"

#include <allegro.h>
// DUMB's Allegro glue must come after Allegro.
#include <aldumb.h>
#include <cmath>
#include <cstdlib>

#include "assets/smoothie.h"
#include "shell/hostos.h"
#include "shell/tickclock.h"

SAMPLE *plonk = NULL;
SAMPLE *plimplom = NULL;
SAMPLE *bewm = NULL;
SAMPLE *zappo = NULL;
SAMPLE *plink = NULL;
int sndstate = -1;
int soundless = 0;

namespace {

constexpr int RATE = 44100; // effects are 8-bit unsigned mono at this rate

// ---- sound effects -----------------------------------------------------------------------------
// Each effect's value x(i) at sample point i of len; e(i) = (len - i) / len is the decay.
double plonkAt(int i, int len) {
    return std::sin(i / 20.0) * ((len - i) / (double)len) * 40;
}
double plimplomAt(int i, int len) {
    double e = (len - i) / (double)len; // one decay over both notes
    return i < len / 2 ? std::sin(i / 10.0) * e * 60 : std::sin(i / 20.0) * e * 40;
}
double bewmAt(int i, int len) {
    return std::sin(i / (i / 200.0 + 50)) * ((len - i) / (double)len) * 60;
}
double zappoAt(int i, int len) {
    return 2.0 * i * ((len - i) / (double)len);
}
double plinkAt(int i, int len) {
    return std::sin(i / 5.0) * ((len - i) / (double)len) * 40;
}

struct Effect {
    SAMPLE **sample;
    int length;
    double (*at)(int i, int len);
    int volume; // 0..255
};
const Effect effects[5] = {
    {&plonk, 2500, plonkAt, 255},  {&plimplom, 5000, plimplomAt, 255}, {&bewm, 88200, bewmAt, 255},
    {&zappo, 11025, zappoAt, 100}, {&plink, 2500, plinkAt, 100},
};

SAMPLE *synthesise(const Effect &fx) {
    SAMPLE *s = create_sample(8, 0, RATE, fx.length);
    if (!s) return NULL;
    unsigned char *data = (unsigned char *)s->data;
    for (int i = 0; i < fx.length; i++) {
        // zappo is gated: every other run of 100 points is silence.
        if (fx.at == zappoAt && (i / 100) % 2 == 1) {
            data[i] = 128;
            continue;
        }
        // The ramp of zappo runs far past 255: the byte wraps, which makes its sawtooth.
        long v = 128 + (long)fx.at(i, fx.length);
        data[i] = (unsigned char)(((v % 256) + 256) % 256);
    }
    return s;
}

// ---- the output
// --------------------------------------------------------------------------------------
// The library's ALSA driver keeps five 1024-frame periods (116 ms) queued unless told otherwise:
// a key's sound came that late. Four of 512 (46 ms) keep its mixing thread, which wakes every
// millisecond, ahead even with five busy processes on its two cores: three let it run dry a few
// times a minute there, and periods of 256 or 384 frames came out of PipeWire's PulseAudio side
// with a gap every few milliseconds even on an idle machine (bench/soundsync.cpp).
const char OUTPUT_CONFIG[] = "[sound]\nalsa_fragsize = 512\nalsa_numfrags = 4\n";

// A sound server that goes away (restarted, updated, crashed) takes the library's stream with it:
// the driver goes on writing into nothing and the music stops moving. Music that has not moved
// for this long means the output is gone; it is then opened anew at this interval until it opens.
constexpr int STALL_TICKS = TICKS_PER_SECOND * 3 / 4; // 0.75 s
constexpr int REOPEN_TICKS = TICKS_PER_SECOND;        // 1 s
bool outputGone = false;                              // the output went and has not come back yet
int stillTicks = 0;                                   // ticks the music has not moved
long lastPosition = -1;                               // where it was then
int reopenIn = 0; // ticks to the next attempt to open the output again

// Only a driver that plays through a server or a device that can go away is watched: the silent
// one never moves, the browser's pauses when its page does.
bool watched() {
#ifdef DIGI_ALSA
    return digi_card == DIGI_ALSA;
#else
    return false;
#endif
}

// The music is heard a while after it is rendered: the stream's block ahead of what plays, the
// driver's periods queued, the server's own. A music event (the title's heartbeat) is told to
// the screen that much later, so that what it draws is seen with its drum, not before it.
// Measured through PipeWire on the ALSA driver as set above (bench/soundsync.cpp); none on the
// silent driver, where nothing is heard.
constexpr int64_t HEARD_AFTER_NANOS = 62000000;
int64_t eventDue = -1; // when the music event rendered last is heard; -1: none waiting

// ---- music
// -----------------------------------------------------------------------------------------
unsigned char *curblob = NULL; // the decoded module asset: 2 length bytes, then the module file
DUMBFILE *curfile = NULL;      // reader over the module bytes inside curblob
DUH *curtrack = NULL;          // the loaded module
AL_DUH_PLAYER *playa = NULL;   // the player while the track plays
long resumeAt = -1;            // while the output is gone: where the track playing stood; else -1
int (*borrmaskin)() = NULL;    // the registered music-event handler
int curflavour = -1;           // flavour of the loaded module

// Channel volumes on the module's 0..64 scale.
constexpr int hv = 64; // full
constexpr int lv = 10; // low
constexpr int nv = 0;  // silent

// Volumes of channels 0..3 by volume step; a fade turns them down one channel at a time.
const int stepVolumes[7][4] = {
    {hv, hv, hv, hv}, {lv, lv, hv, hv}, {lv, lv, lv, hv}, {lv, lv, lv, lv},
    {nv, lv, lv, lv}, {nv, nv, lv, lv}, {nv, nv, nv, nv},
};

DUMB_IT_SIGRENDERER *moduleRenderer() {
    if (!playa) return NULL;
    DUH_SIGRENDERER *sr = al_duh_get_sigrenderer(playa);
    return sr ? duh_get_it_sigrenderer(sr) : NULL;
}

// Samples of music rendered at a time: the stream keeps two such, between one and two of them
// ahead of what is heard. Topped up on every pass of the loop, not only on ticks.
constexpr int STREAM_SAMPLES = 512;

void stopPlayer() {
    if (playa) al_stop_duh(playa);
    playa = NULL;
    resumeAt = -1;
    eventDue = -1;
    stillTicks = 0;
    lastPosition = -1;
}

// The player at pos (the module's own time unit) with the handler and the volume step as set.
void startPlayer(long pos) {
    playa = al_start_duh(curtrack, 2, pos, 1.0f, STREAM_SAMPLES, 44100);
    if (borrmaskin)
        if (DUMB_IT_SIGRENDERER *it = moduleRenderer()) dumb_it_set_midi_callback(it, durka, NULL);
    if (DUMB_IT_SIGRENDERER *it = moduleRenderer())
        if (sndstate >= 0 && sndstate < 6)
            for (int ch = 0; ch < 4; ch++)
                dumb_it_sr_set_channel_volume(it, ch, stepVolumes[sndstate][ch]);
}

int (*reopenOutput)() = NULL; // how the output is opened again: as it was first opened

bool eventsHeard() {
    return sndstate != 6 && sndstate != -1 && borrmaskin;
}

// The music event waiting, on the tick pass nearest to when it is heard: screens draw what it
// starts on tick passes only, so a tick's half is the least error there can be.
constexpr int64_t HALF_TICK_NANOS = 1000000000 / (2 * TICKS_PER_SECOND);
void tellHeard() {
    if (eventDue < 0 || monotonicNanos() < eventDue - HALF_TICK_NANOS) return;
    eventDue = -1;
    if (eventsHeard()) borrmaskin();
}

// The output is closed and opened again; the track that played goes on from where it stood.
void reopen() {
    if (playa) resumeAt = al_duh_get_position(playa);
    long at = resumeAt;
    if (playa) al_stop_duh(playa);
    playa = NULL;
    remove_sound();
    if (!reopenOutput || reopenOutput() != 0) {
        reopenIn = REOPEN_TICKS;
        resumeAt = at;
        return;
    }
    outputGone = false;
    stillTicks = 0;
    lastPosition = -1;
    resumeAt = -1;
    if (at >= 0 && curtrack) startPlayer(at);
}

void teardown() {
    stopPlayer();
    if (curtrack) unload_duh(curtrack);
    curtrack = NULL;
    if (curfile) dumbfile_close(curfile);
    curfile = NULL;
    std::free(curblob);
    curblob = NULL;
    curflavour = -1;
}

} // namespace

void initSound() {
    for (const Effect &fx : effects) *fx.sample = synthesise(fx);
}

void uninitSound() {
    for (int n = 4; n >= 0; n--) {
        SAMPLE **s = effects[n].sample;
        if (!*s) continue;
        stop_sample(*s);
        destroy_sample(*s);
        *s = NULL;
    }
}

int startSoundOutput() {
    override_config_data(OUTPUT_CONFIG, sizeof OUTPUT_CONFIG - 1);
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL) != 0) return -1;
    // Where no device opens, the library may fall back on its silent driver and call that a
    // success: that is no sound all the same.
    if (digi_card == DIGI_NONE) {
        remove_sound();
        return -1;
    }
    return 0;
}

void watchSoundOutput(int (*reopenCall)()) {
    reopenOutput = reopenCall;
}

void playSound(int n) {
    if (soundless || outputGone || n < 0 || n > 4 || !*effects[n].sample) return;
    play_sample(*effects[n].sample, effects[n].volume, 128, 1000, 0);
}

void loadTrack(int flavour) {
    teardown();
    curblob = (unsigned char *)smoothie(flavour);
    if (curblob)
        curfile = dumbfile_open_memory((const char *)curblob + 2, curblob[0] | curblob[1] << 8);
    if (curfile) curtrack = dumb_read_it(curfile);
    if (curtrack) curflavour = flavour;
}

void startTrack() {
    stopPlayer();
    if (!curtrack || soundless) return;
    if (outputGone) {
        resumeAt = 0; // from its start once the output is back
        return;
    }
    startPlayer(0);
}

void stopTrack() {
    stopPlayer();
}

void unloadTrack() {
    teardown();
}

void resetMusic() {
    teardown();
    borrmaskin = NULL;
}

void pollTrack() {
    if (outputGone) {
        if (--reopenIn <= 0) reopen();
        return;
    }
    if (!playa) return;
    al_poll_duh(playa);
    tellHeard();
    if (!watched() || !reopenOutput) return;
    long pos = al_duh_get_position(playa);
    if (pos != lastPosition) {
        lastPosition = pos;
        stillTicks = 0;
    } else if (++stillTicks >= STALL_TICKS) {
        outputGone = true;
        reopen();
    }
}

void topUpTrack() {
    if (playa) al_poll_duh(playa);
}

void setSndState(int step) {
    if (step == 6) resumeAt = -1; // stopped: nothing to take up again
    DUMB_IT_SIGRENDERER *it = step == sndstate ? NULL : moduleRenderer();
    if (!it) {
        sndstate = step;
        return;
    }
    if (step < 0 || step > 6) return;
    for (int ch = 0; ch < 4; ch++) dumb_it_sr_set_channel_volume(it, ch, stepVolumes[step][ch]);
    if (step == 6) stopPlayer();
    sndstate = step;
}

void asdf(int (*handler)()) {
    borrmaskin = handler;
}

// DUMB sends four bytes for each event, all in one rendering: they make one event.
int durka(void *, int, unsigned char) {
    if (!eventsHeard()) return 1;
    if (!watched()) return borrmaskin();
    if (eventDue < 0) eventDue = monotonicNanos() + HEARD_AFTER_NANOS;
    return 1;
}

int loadedTrack() {
    return curflavour;
}

int playingTrack() {
    return playa || resumeAt >= 0 ? curflavour : -1;
}
