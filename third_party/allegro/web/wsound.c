/* The library's digital sound in the page: its software mixer, run in the program's waits,
 * sends stereo 16-bit chunks to an AudioWorklet, which plays them in order. */
#include <allegro.h>
#include <allegro/internal/aintern.h>

#include "webplat.h"

#define CHUNK 1024         /* stereo frames mixed at a time: 23 ms at 44.1 kHz */
#define QUEUE_CHUNKS 5     /* kept queued ahead of what is heard: 93 to 116 ms */

static short chunk[CHUNK * 2];
static int playing; /* the driver is installed */

static int digi_detect(int input) { return !input && web_js_audio_open() > 0; }

static int digi_init(int input, int voices)
{
   if (input) return -1;
   int rate = web_js_audio_open();
   if (rate <= 0) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("The page has no sound"));
      return -1;
   }
   _sound_freq = rate;
   _sound_bits = 16;
   _sound_stereo = TRUE;
   _web_digi.voices = voices;
   if (_mixer_init(CHUNK * 2, rate, TRUE, TRUE, &_web_digi.voices) != 0) return -1;
   playing = 1;
   return 0;
}

static void digi_exit(int input)
{
   if (input || !playing) return;
   playing = 0;
   _mixer_exit();
}

static int digi_buffer_size(void) { return CHUNK; }

void _web_sound_refill(void)
{
   if (!playing) return;
   int queued = web_js_audio_queued(); /* -1 while the worklet is not yet there */
   if (queued < 0) return;
   while (queued < QUEUE_CHUNKS * CHUNK) {
      _mix_some_samples((uintptr_t)chunk, 0, TRUE);
      web_js_audio_push(chunk, CHUNK);
      queued += CHUNK;
   }
}

DIGI_DRIVER _web_digi = {
   AL_ID('W', 'E', 'B', 'D'),
   empty_string,
   empty_string,
   "Page sound",
   0,
   0,
   MIXER_MAX_SFX,
   MIXER_DEF_SFX,
   digi_detect,
   digi_init,
   digi_exit,
   NULL, /* set_mixer_volume */
   NULL, /* get_mixer_volume */
   NULL, /* lock_voice */
   NULL, /* unlock_voice */
   digi_buffer_size,
   _mixer_init_voice,
   _mixer_release_voice,
   _mixer_start_voice,
   _mixer_stop_voice,
   _mixer_loop_voice,
   _mixer_get_position,
   _mixer_set_position,
   _mixer_get_volume,
   _mixer_set_volume,
   _mixer_ramp_volume,
   _mixer_stop_volume_ramp,
   _mixer_get_frequency,
   _mixer_set_frequency,
   _mixer_sweep_frequency,
   _mixer_stop_frequency_sweep,
   _mixer_get_pan,
   _mixer_set_pan,
   _mixer_sweep_pan,
   _mixer_stop_pan_sweep,
   _mixer_set_echo,
   _mixer_set_tremolo,
   _mixer_set_vibrato,
   0, 0, NULL, NULL, NULL, NULL, NULL, NULL, /* no recording */
};
