// Sound: the five synthesised effects, the single music track slot, volume steps, music-event hook.
#pragma once

struct SAMPLE;

// 1: no sound driver could start; every sound call below then plays nothing and the game goes on
// silently. 0 while the sound works.
extern int soundless;

// ---- sound effects -----------------------------------------------------------------------------
extern SAMPLE *plonk;    // 0: menu move, 2500 samples
extern SAMPLE *plimplom; // 1: menu confirm, 5000 samples
extern SAMPLE *bewm;     // 2: a counted succussion, 88200 samples
extern SAMPLE *zappo;    // 3: completion flashes, 11025 samples
extern SAMPLE *plink;    // 4: countdown, the A key on the title menus, 2500 samples

// Opens the output (install_sound) with the game's own buffer sizes; 0 when it plays, -1 when no
// device does (the library's silent driver counts as none).
int startSoundOutput();
// The call that opens the output again when it goes away during play (a sound server restarted):
// startSoundOutput, quietly. NULL: the output is not watched.
void watchSoundOutput(int (*reopen)());

void initSound();      // synthesises the five samples; one that cannot be made stays NULL
void uninitSound();    // stops and destroys the samples that exist
void playSound(int n); // plays effect 0..4 once; anything else, or a missing sample, plays nothing

// ---- music
// -----------------------------------------------------------------------------------------
extern int sndstate; // volume step set last, 0 (full) .. 6 (stopped); -1 before any

void loadTrack(
    int flavour);   // replaces the loaded module (11, 17, 21, 23 or 24) without starting it
void startTrack();  // plays the loaded module from its start; installs the hook if a handler is set
void stopTrack();   // stops playing; the module stays loaded
void unloadTrack(); // stops and releases everything
void resetMusic();  // a run's start: nothing loaded, no event handler
void pollTrack();   // renders music, watches for an output gone and reopens it; once per tick pass
void topUpTrack();  // renders the next stretch of music if the stream has room; on every pass
void setSndState(int step);  // volume step 0..6 on channels 0..3; 6 stops the player
void asdf(int (*handler)()); // registers the music-event handler (NULL: none)
int loadedTrack();           // flavour of the loaded module, or -1 when the slot is empty
int playingTrack();          // flavour of the module playing now, or -1 when nothing plays
// The MIDI callback handed to DUMB: calls the handler unless the volume step is 6 or -1; on an
// output that is heard late, pollTrack calls it once the event is heard.
int durka(void *data, int channel, unsigned char byte);
