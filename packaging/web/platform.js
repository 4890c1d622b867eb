// The browser's side of the library's web platform (linked with --js-library): the canvas, the
// keys, the clock, the sound and the saved files, as the C drivers in this folder ask for them.
//
// How a page starts the game and what it gets back (the page and the game agree on this; a change
// here is made with the page's author):
//
// Files, all beside the page: panacella.js, panacella.wasm, favicon.png (the game's icon, 32x32,
// drawn by its own icon code). Nothing else is fetched: the sound's AudioWorklet is made from a
// Blob, the saves live in the browser's IndexedDB.
//
// panacella.js defines one function, made with MODULARIZE:
//
//   Panacella({
//     canvas,                  // the <canvas> the game draws on; the game sets its width and
//                              // height (its screen mode: 640x480), the page sizes it with CSS
//     audioContext,            // made by the page inside the first key or click, at 44100 Hz;
//                              // null or missing, or one without an AudioWorklet: the game
//                              // plays without sound (the page says why)
//     locateFile(name, dir),   // optional, as emscripten's: where panacella.wasm is
//     print(text), printErr(text),       // optional: the program's stdout and stderr lines
//     panacellaMessage(text),  // a start-up message of the game's (why it could not start)
//     panacellaExit(status),   // the program has ended (0: the player left it); the page may
//                              // offer to start again by calling Panacella() anew
//     panacellaFullscreen(on), // the game went fullscreen (1, its F11) or back to the window
//                              // (0): the page enters or leaves the browser's fullscreen
//     panacellaNotice(text),   // one line for the player while the game plays: something the
//                              // browser lacks that the game does without (its saves, its
//                              // sound), said once
//   }) -> Promise of the instance, resolved once the game's main loop runs.
//
// The instance has, besides emscripten's own:
//   instance.panacellaBrowserFullscreen(on)  the browser's fullscreen began (1) or ended (0) by
//                                            itself (Esc, the browser's own key): the game's
//                                            F11 state follows it at its next tick
// The test stage's build adds instance.panacellaState() (tests/web/probes.js).
//
// Keys: from window keydown/keyup (event.code), only while the game runs: keys pressed before it
// started are not seen. Auto-repeats are ignored. The keys the game can use are kept from the
// browser (preventDefault, F11 too); Ctrl, Alt or Meta combinations other than those keys alone
// are left to the browser (reload, tabs). Every held key is let go on blur and when the page is
// hidden.
//
// The picture: the canvas bitmap is the screen mode, 8-bit, put on the canvas as soon as the game
// has sent a new one, and on the display's refresh after a change of palette alone. The game's fullscreen is the same 640x480 mode.
//
// Saves: the game's folder is /panacella, in memory: read from IndexedDB before main starts,
// written back after every save (pre.js). Two tabs: each save reads the file again and merges, as
// on the desktop. A store the browser refuses is a save that could not be written; a store that
// could not be read is not written until it has been; no IndexedDB: nothing is kept (a notice).
//
// Timer: 60 Hz from performance.now(). A tab hidden and shown again gets one late tick, not a
// burst; while hidden the loop runs at the browser's background timer rate.

var LibraryPanacellaWeb = {
  // The page's side of the drivers: what the game was given, and what it keeps between calls.
  $WebPage: {
    live: false,         // the game runs: its routines may be called from events
    codeBuffer: 0,       // a key's code, passed to the game (32 bytes)
    ctx: null,           // the canvas' 2d context
    image: null,         // its ImageData at the screen mode's size
    frameAsked: false,   // a display refresh is awaited to paint the canvas
    held: {},            // event codes of the keys the game holds down
    audio: null,         // {ctx, node, start, sent, underruns}
    listeners: [],

    listen: function(target, type, fn) {
      target.addEventListener(type, fn);
      WebPage.listeners.push([target, type, fn]);
    },

    // The browser's default for the key is kept from it unless a browser shortcut is meant:
    // Ctrl, Alt or Meta with another key, F5 (reload) and F12 (the developer tools), which the
    // game has no use for.
    keepFromBrowser: function(e) {
      if (e.code == 'F5' || e.code == 'F12') return false;
      var modifier = /^(Shift|Control|Alt|Meta)/.test(e.code);
      return modifier || !(e.ctrlKey || e.altKey || e.metaKey);
    },

    onKey: function(e) {
      if (!WebPage.live) return;
      var ascii = e.key && e.key.length == 1 ? e.key.charCodeAt(0) : 0;
      if (ascii > 255) ascii = 0;
      stringToUTF8(e.code || '', WebPage.codeBuffer, 32);
      var pressed = e.type == 'keydown' ? (e.repeat ? -1 : 1) : 0;
      if (!_web_key(pressed, WebPage.codeBuffer, ascii)) return;
      if (pressed > 0) WebPage.held[e.code] = 1;
      else if (!pressed) delete WebPage.held[e.code];
      if (WebPage.keepFromBrowser(e)) e.preventDefault();
    },

    heldNames: function() { return Object.keys(WebPage.held).sort(); },

    onFocus: function(e) {
      if (!WebPage.live) return;
      var away = e.type == 'blur' || (e.type == 'visibilitychange' && document.hidden);
      if (away) WebPage.held = {};
      _web_focus(away ? 0 : 1);
    },

    stop: function() {
      WebPage.live = false;
      WebPage.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2]); });
      WebPage.listeners = [];
      if (WebPage.audio && WebPage.audio.node) WebPage.audio.node.disconnect();
      WebPage.audio = null;
    },
  },

  web_js_init__deps: ['$WebPage', 'malloc'],
  web_js_init: function() {
    WebPage.codeBuffer = _malloc(32);
    WebPage.listen(window, 'keydown', WebPage.onKey);
    WebPage.listen(window, 'keyup', WebPage.onKey);
    WebPage.listen(window, 'blur', WebPage.onFocus);
    WebPage.listen(window, 'focus', WebPage.onFocus);
    WebPage.listen(document, 'visibilitychange', WebPage.onFocus);
    WebPage.live = true;
  },

  web_js_message: function(text) {
    var s = UTF8ToString(text).replace(/\s+$/, '');
    if (Module['panacellaMessage']) Module['panacellaMessage'](s);
    else err(s);
  },

  web_js_canvas__deps: ['$WebPage'],
  web_js_canvas: function(w, h) {
    var canvas = Module['canvas'];
    canvas.width = w;
    canvas.height = h;
    WebPage.ctx = canvas.getContext('2d', {alpha: false});
    WebPage.image = WebPage.ctx.createImageData(w, h);
  },

  web_js_want_frame__deps: ['$WebPage'],
  web_js_want_frame: function() {
    if (WebPage.frameAsked) return;
    WebPage.frameAsked = true;
    requestAnimationFrame(function() {
      WebPage.frameAsked = false;
      if (WebPage.live) _web_paint();
    });
  },

  web_js_blit__deps: ['$WebPage'],
  web_js_blit: function(rgba, w, h) {
    WebPage.image.data.set(HEAPU8.subarray(rgba, rgba + w * h * 4));
    WebPage.ctx.putImageData(WebPage.image, 0, 0);
  },

  web_js_fullscreen__deps: ['$WebPage'],
  web_js_fullscreen: function(on) {
    if (Module['panacellaFullscreen']) Module['panacellaFullscreen'](on);
  },

  // The sound's AudioWorklet: a queue of stereo chunks played in order, silence when it runs
  // dry. Made from a Blob, so that the page fetches no file for it. 0 when there is none (no
  // context, or one without a worklet: the page has said why), and the game plays silently. A
  // context that never runs (a browser with no sound output) is told to the page in one line.
  web_js_audio_open__deps: ['$WebPage'],
  web_js_audio_open: function() {
    if (WebPage.audio) return WebPage.audio.ctx.sampleRate;
    var ctx = Module['audioContext'];
    if (!ctx || !ctx.audioWorklet) return 0;
    var a = {ctx: ctx, node: null, start: 0, sent: 0, underruns: 0};
    function notice(text) {
      if (WebPage.audio !== a) return;
      if (Module['panacellaNotice']) Module['panacellaNotice'](text);
      else err(text);
    }
    WebPage.audio = a;
    var code = 'class PanacellaQueue extends AudioWorkletProcessor {' +
      'constructor() { super(); this.q = []; this.at = 0;' +
      ' this.port.onmessage = (e) => this.q.push(e.data); }' +
      'process(inputs, outputs) { var l = outputs[0][0], r = outputs[0][1];' +
      ' for (var i = 0; i < l.length; i++) {' +
      '  if (!this.q.length) { l[i] = r[i] = 0; continue; }' +
      '  var c = this.q[0]; l[i] = c[this.at]; r[i] = c[this.at + 1]; this.at += 2;' +
      '  if (this.at >= c.length) { this.q.shift(); this.at = 0; } }' +
      ' return true; } }' +
      'registerProcessor("panacella-queue", PanacellaQueue);';
    var url = URL.createObjectURL(new Blob([code], {type: 'application/javascript'}));
    ctx.audioWorklet.addModule(url).then(function() {
      if (WebPage.audio !== a) return;
      a.node = new AudioWorkletNode(ctx, 'panacella-queue', {outputChannelCount: [2]});
      a.node.connect(ctx.destination);
      a.start = ctx.currentTime;
    }, function(e) {
      err('sound: ' + e);
      notice('No sound: the browser would not load the sound\'s worklet.');
    });
    setTimeout(function() {
      if (ctx.state != 'running') notice('No sound: the browser has not started its sound output.');
    }, 3000);
    return ctx.sampleRate;
  },

  // Frames sent but not yet heard; -1 while nothing can be sent (the worklet not yet there, or
  // the context suspended). A queue that ran dry counts an underrun and starts again from now.
  web_js_audio_queued__deps: ['$WebPage'],
  web_js_audio_queued: function() {
    var a = WebPage.audio;
    if (!a || !a.node || a.ctx.state != 'running') return -1;
    var heard = Math.floor((a.ctx.currentTime - a.start) * a.ctx.sampleRate);
    if (a.sent < heard) {
      if (a.sent > 0) a.underruns++;
      a.start += (heard - a.sent) / a.ctx.sampleRate;
      heard = a.sent;
    }
    return a.sent - heard;
  },

  web_js_audio_push__deps: ['$WebPage'],
  web_js_audio_push: function(samples, count) {
    var a = WebPage.audio, n = count * 2, f = new Float32Array(n);
    var s = HEAP16.subarray(samples >> 1, (samples >> 1) + n);
    for (var i = 0; i < n; i++) f[i] = s[i] / 32768;
    a.node.port.postMessage(f, [f.buffer]);
    a.sent += count;
  },

  // A save's file is flushed before it is renamed into place; the saves' folder lives in memory
  // and is written to IndexedDB at the rename (pre.js). emscripten's own flush, with ASYNCIFY,
  // would wait there for the whole folder to be stored, from routines that cannot wait.
  fd_sync: function(fd) { return 0; },
};

autoAddDeps(LibraryPanacellaWeb, '$WebPage');
mergeInto(LibraryManager.library, LibraryPanacellaWeb);
