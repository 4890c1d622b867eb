// What the web checks and the web benchmark read of the running game, linked into the test
// stage's build only (scripts/web.sh --probes, with probes.cpp): players' builds carry none of it.
// It replaces three of the platform's routines (platform.js) with the same ones counting, and
// adds to the instance:
//
//   instance.panacellaState()  {frames (pictures put on the canvas), firstFrame (performance.now()
//                              of the first, or 0), passes (times the loop gave the browser its
//                              turn), ticks (60 Hz ticks the clock gave since start-up), keys
//                              (codes of the keys the game holds down now), audio: {state, rate,
//                              queuedMs, frames (sent to the worklet), rms (level of what was
//                              sent since the last call, 0..1), underruns}}

var LibraryPanacellaProbes = {
  $WebProbe: {frames: 0, firstFrame: 0, passes: 0, sq: 0, n: 0, ticking: false},
  $WebProbe__postset: '(' + function() {
    Module['panacellaState'] = function() {
      var a = WebPage.audio, p = WebProbe;
      var audio = {state: 'none', rate: 0, queuedMs: 0, frames: 0, rms: 0, underruns: 0};
      if (a) {
        var queued = _web_js_audio_queued();
        audio = {state: a.ctx.state, rate: a.ctx.sampleRate,
                 queuedMs: queued > 0 ? 1000 * queued / a.ctx.sampleRate : 0, frames: a.sent,
                 rms: p.n ? Math.sqrt(p.sq / p.n) : 0, underruns: a.underruns};
      }
      p.sq = 0;
      p.n = 0;
      return {frames: p.frames, firstFrame: p.firstFrame, passes: p.passes,
              ticks: p.ticking ? _panacella_probe_ticks() : 0, keys: WebPage.heldNames(),
              audio: audio};
    };
  }.toString() + ')();',

  web_js_blit__deps: ['$WebPage', '$WebProbe'],
  web_js_blit: function(rgba, w, h) {
    WebPage.image.data.set(HEAPU8.subarray(rgba, rgba + w * h * 4));
    WebPage.ctx.putImageData(WebPage.image, 0, 0);
    WebProbe.frames++;
    if (!WebProbe.firstFrame) WebProbe.firstFrame = performance.now();
  },

  web_js_audio_push__deps: ['$WebPage', '$WebProbe'],
  web_js_audio_push: function(samples, count) {
    var a = WebPage.audio, n = count * 2, f = new Float32Array(n);
    var s = HEAP16.subarray(samples >> 1, (samples >> 1) + n), sq = 0;
    for (var i = 0; i < n; i++) {
      var x = s[i] / 32768;
      f[i] = x;
      sq += x * x;
    }
    WebProbe.sq += sq;
    WebProbe.n += n;
    a.node.port.postMessage(f, [f.buffer]);
    a.sent += count;
  },

  // Each wait of the loop is a pass that gave the browser its turn (counted as it begins: ASYNCIFY
  // calls the routine again when it winds the program back). The first one comes after the
  // game's clock is installed: the tick counter's timer starts there.
  emscripten_sleep__deps: ['$safeSetTimeout', '$WebProbe'],
  emscripten_sleep: function(ms) {
    if (Asyncify.state === Asyncify.State.Normal) WebProbe.passes++;
    if (!WebProbe.ticking) {
      WebProbe.ticking = true;
      _panacella_probe_start();
    }
    Asyncify.handleSleep(function(wakeUp) { safeSetTimeout(wakeUp, ms); });
  },
};

mergeInto(LibraryManager.library, LibraryPanacellaProbes);
