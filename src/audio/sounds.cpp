// Sound: the five synthesised effects, the single music track slot, volume steps, music-event hook.
#include "audio/sounds.h"

#include <allegro.h>
// DUMB's Allegro glue must come after Allegro.
#include <aldumb.h>
#include <cmath>
#include <cstdlib>

#include "assets/smoothie.h"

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

// ---- music
// -----------------------------------------------------------------------------------------
unsigned char *curblob = NULL; // the decoded module asset: 2 length bytes, then the module file
DUMBFILE *curfile = NULL;      // reader over the module bytes inside curblob
DUH *curtrack = NULL;          // the loaded module
AL_DUH_PLAYER *playa = NULL;   // the player while the track plays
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

void stopPlayer() {
    if (playa) al_stop_duh(playa);
    playa = NULL;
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

void playSound(int n) {
    if (soundless || n < 0 || n > 4 || !*effects[n].sample) return;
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
    playa = al_start_duh(curtrack, 2, 0, 1.0f, 1024, 44100);
    if (borrmaskin)
        if (DUMB_IT_SIGRENDERER *it = moduleRenderer()) dumb_it_set_midi_callback(it, durka, NULL);
}

void stopTrack() {
    stopPlayer();
}

void unloadTrack() {
    teardown();
}

void pollTrack() {
    if (playa) al_poll_duh(playa);
}

void setSndState(int step) {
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

int durka(void *, int, unsigned char) {
    if (sndstate != 6 && sndstate != -1 && borrmaskin) return borrmaskin();
    return 1;
}

int loadedTrack() {
    return curflavour;
}

int playingTrack() {
    return playa ? curflavour : -1;
}
