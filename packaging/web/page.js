// Panacella's page: starts the game on the player's first key, click or tap (browsers let a page
// make sound only after one), fetches the game while it waits for it, keeps the picture at the
// largest whole scale that fits beside the on-screen controls (touch.js), follows the game in and
// out of fullscreen, keeps the page's files for offline play (sw.js), and says in the page what
// would otherwise be a blank canvas: a start-up failure, the game's own messages, the end of the
// game.
'use strict';
(function () {
  const canvas = document.getElementById('screen');
  const note = document.getElementById('note');
  const PICTURE_W = 320, PICTURE_H = 240; // the game's own picture, before any scaling

  // ready: waiting for the first press; starting: the game is loading; running; ended; failed.
  let state = 'loading';
  let instance = null;     // the running game, once its module has resolved
  let audio = null;        // the AudioContext made inside the press that started the game
  let gameFullscreen = false; // what the game last asked for, or was last told
  let messages = [];       // the game's start-up messages, kept on screen until it starts again
  let soundless = '';      // why the game will play without sound, when the page knows already
  // panacella.wasm fetched and compiled while the page waits for the first press: {loaded, total
  // (bytes, 0 unknown), module (once compiled), failed, then: what waits for the module}.
  let wasm = null;

  // ---- the picture ----------------------------------------------------------------------------
  // The largest whole multiple of 320x240 in device pixels that fits what the controls leave of
  // the window, centred there, its corner on a whole device pixel so that no row or column is
  // smeared. Where even 320x240 does not fit, it is scaled down smoothly, whole.
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const vw = document.documentElement.clientWidth || window.innerWidth;
    const vh = document.documentElement.clientHeight || window.innerHeight;
    const controls = window.panacellaControls;
    const room = controls ? controls.room(vw, vh, dpr) : { x: 0, y: 0, w: vw, h: vh };
    const x0 = Math.ceil(room.x * dpr), y0 = Math.ceil(room.y * dpr);
    const w = Math.floor((room.x + room.w) * dpr) - x0;
    const h = Math.floor((room.y + room.h) * dpr) - y0;
    const scale = Math.min(Math.floor(w / PICTURE_W), Math.floor(h / PICTURE_H));
    let pic;
    if (scale >= 1) {
      const cw = PICTURE_W * scale, ch = PICTURE_H * scale;
      const left = x0 + Math.floor((w - cw) / 2), top = y0 + Math.floor((h - ch) / 2);
      pic = { x: left / dpr, y: top / dpr, w: cw / dpr, h: ch / dpr };
      canvas.classList.remove('smooth');
    } else {
      const s = Math.max(0, Math.min(room.w / PICTURE_W, room.h / PICTURE_H));
      pic = { w: PICTURE_W * s, h: PICTURE_H * s };
      pic.x = room.x + (room.w - pic.w) / 2;
      pic.y = room.y + (room.h - pic.h) / 2;
      canvas.classList.add('smooth');
    }
    // Placed and sized by a transform, whose numbers are kept exact: left, top, width and height
    // are kept in 64ths of a CSS pixel, which miss the device's grid at ratios such as 3 or 1.75
    // and shift one band of the picture by a device pixel.
    canvas.style.width = PICTURE_W + 'px';
    canvas.style.height = PICTURE_H + 'px';
    canvas.style.transform = 'translate(' + pic.x + 'px, ' + pic.y + 'px) scale(' +
      pic.w / PICTURE_W + ')';
    if (controls) controls.place(pic, vw, vh);
  }
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
  // A change of the device pixel ratio alone (a zoom, the window moved to another screen) fires
  // no resize in every browser: the ratio of the moment is watched instead.
  let ratio = window.devicePixelRatio; // the ratio the picture was last fitted at
  function followRatio() {
    if (!window.matchMedia) return;
    const m = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    const changed = () => {
      m.removeEventListener('change', changed);
      ratio = window.devicePixelRatio;
      fit();
      followRatio();
    };
    m.addEventListener('change', changed);
  }
  fit();
  followRatio();
  // Not every browser tells of it even so (an emulated ratio, some zooms): it is also looked at
  // twice a second.
  setInterval(() => {
    if (window.devicePixelRatio === ratio) return;
    ratio = window.devicePixelRatio;
    fit();
  }, 500);

  // ---- what the page says -----------------------------------------------------------------------
  function paragraph(text, cls) {
    const p = document.createElement('p');
    p.textContent = text;
    if (cls) p.className = cls;
    return p;
  }
  function say(...parts) {
    note.replaceChildren(...parts);
    note.hidden = false;
  }
  function quiet() {
    note.hidden = true;
    note.replaceChildren();
  }
  function heading() {
    const h = document.createElement('h1');
    h.textContent = 'PANACELLA';
    return h;
  }
  function shownMessages() {
    return messages.map((m) => paragraph(m, 'message'));
  }

  // One line each, under the picture, for what the game does without while it plays (its sound,
  // its saves). Made here, so that it needs nothing of the page's layout.
  const notices = document.createElement('div');
  notices.id = 'notices';
  notices.setAttribute('role', 'status');
  notices.style.cssText = 'position:fixed;left:0;right:0;bottom:0;margin:0;padding:0.2em 0.5em;' +
    'font:13px/1.4 monospace;text-align:center;color:#383828;background:#ebdb9e;' +
    'pointer-events:none;white-space:nowrap;overflow:hidden;text-overflow:ellipsis';
  notices.hidden = true;
  document.body.appendChild(notices);
  function notice(text) {
    text = String(text).trim();
    if ([...notices.children].some((p) => p.textContent === text)) return;
    notices.appendChild(paragraph(text));
    notices.lastChild.style.margin = '0';
    notices.hidden = false;
  }
  function clearNotices() {
    notices.replaceChildren();
    notices.hidden = true;
  }

  // A message of the runtime's own ends with advice for whoever built it: not the player's.
  function inOwnWords(text) {
    return String(text).replace(/\s*Build with -s ASSERTIONS=1.*$/s, '').replace(/^Aborted\((.*)\)\.?$/s, '$1');
  }

  function fail(why) {
    why = inOwnWords(why);
    state = 'failed';
    say(heading(), ...shownMessages(), paragraph('Panacella cannot start: ' + why, 'message'),
      paragraph('Reload the page to try again.', 'small'));
  }

  function askForPress() {
    state = 'ready';
    say(heading(), paragraph('Press Space or Enter, click or tap to start.'),
      paragraph('This first press only lets the page make sound; the game does not take it.',
        'small'), progress());
  }

  // How much of the game has come, while it comes; updated in place.
  const progressLine = paragraph('', 'small');
  progressLine.id = 'progress';
  function progress() {
    const kb = (n) => Math.round(n / 1024) + ' KB';
    let text = '';
    if (wasm && !wasm.module && !wasm.failed) {
      // A host that compresses the file names the compressed size, which may be passed.
      const part = wasm.total ? Math.min(100, Math.floor(100 * wasm.loaded / wasm.total)) : -1;
      text = 'Loading the game: ' + (part >= 0 ? part + '% (' + kb(wasm.loaded) + ' of ' +
        kb(wasm.total) + ')' : kb(wasm.loaded));
    }
    progressLine.textContent = text;
    return progressLine;
  }

  function ended(status) {
    state = 'ended';
    const again = document.createElement('button');
    again.type = 'button';
    again.textContent = 'Play again';
    again.addEventListener('click', (e) => {
      e.stopPropagation();
      start();
    });
    say(heading(), ...shownMessages(),
      paragraph(status === 0 ? 'The game has ended.' : 'The game has ended (status ' + status + ').'),
      again);
    again.focus();
  }

  // ---- starting --------------------------------------------------------------------------------
  // The game's script is added from here, so that a missing one is told in the page.
  function load() {
    if (location.protocol === 'file:') {
      fail('the page is opened from the disk (file://), where browsers refuse it the game\'s ' +
        'files. Serve its folder from a web server (for example: python3 -m http.server) and ' +
        'open that address.');
      return;
    }
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('this browser has no WebAssembly, which the game is made of.');
      return;
    }
    const script = document.createElement('script');
    script.src = 'panacella.js';
    script.onload = () => {
      if (typeof window.Panacella !== 'function') fail('panacella.js holds no game.');
      else {
        prefetch();
        askForPress();
      }
    };
    script.onerror = () => fail('panacella.js could not be loaded.');
    document.body.appendChild(script);
  }

  // panacella.wasm fetched and compiled before the press, its progress shown. A failure here is
  // not told: the game then fetches it again itself at the press, and says why it cannot start.
  function prefetch() {
    if (typeof fetch !== 'function' || typeof WebAssembly.compile !== 'function') return;
    wasm = { loaded: 0, total: 0, module: null, failed: false, then: null };
    const done = (ok) => {
      if (!ok) wasm.failed = true;
      progress();
      if (wasm.then) wasm.then();
      if (ok) keepOffline();
    };
    fetch('panacella.wasm', { credentials: 'same-origin' }).then((r) => {
      if (!r.ok) throw new Error('status ' + r.status);
      wasm.total = +(r.headers.get('Content-Length') || 0);
      if (!r.body || !r.body.getReader) return r.arrayBuffer();
      const reader = r.body.getReader(), parts = [];
      const next = () => reader.read().then(({ done, value }) => {
        if (done) return new Blob(parts).arrayBuffer();
        parts.push(value);
        wasm.loaded += value.length;
        progress();
        return next();
      });
      return next();
    }).then((bytes) => WebAssembly.compile(bytes)).then((m) => {
      wasm.module = m;
      done(true);
    }, () => done(false));
  }

  // Once the game has come, the page's files are kept for offline play, as sw.js says.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('offline copy: ' + e));
  }

  // Made inside the press, as browsers ask; the game's sound driver plays into it. Without one
  // (or without its AudioWorklet) the game plays silently, and the page says why.
  function makeAudio() {
    if (audio) audio.close().catch(() => {});
    audio = null;
    soundless = '';
    if (typeof window.AudioContext !== 'function') {
      soundless = 'No sound: this browser has no Web Audio.';
      return;
    }
    try {
      audio = new AudioContext({ sampleRate: 44100 });
    } catch (e) {
      soundless = 'No sound: the browser would not open its sound output.';
      return;
    }
    if (!audio.audioWorklet) {
      soundless = window.isSecureContext ? 'No sound: this browser has no AudioWorklet.'
        : 'No sound: the browser plays a page\'s sound through an AudioWorklet only at an https or local address.';
      audio.close().catch(() => {});
      audio = null;
      return;
    }
    audio.resume().catch(() => {});
  }

  function start() {
    if (state !== 'ready' && state !== 'ended') return;
    makeAudio();
    clearNotices();
    if (soundless) notice(soundless);
    state = 'starting';
    messages = [];
    instance = null;
    gameFullscreen = false;
    canvas.focus({ preventScroll: true });
    if (wasm && !wasm.module && !wasm.failed) {
      // Pressed before the game had come: it starts when it has, its progress shown meanwhile.
      say(heading(), paragraph('Starting\u2026'), progress());
      wasm.then = run;
    } else {
      run();
    }
  }

  function run() {
    if (state !== 'starting') return;
    quiet();
    const compiled = wasm && wasm.module;
    window.Panacella({
      instantiateWasm: compiled ? (imports, received) => {
        WebAssembly.instantiate(compiled, imports).then((i) => received(i, compiled),
          (e) => fail(String((e && e.message) || e)));
        return {};
      } : undefined,
      canvas: canvas,
      audioContext: audio,
      locateFile: (path) => new URL(path, document.baseURI).href,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      panacellaMessage: (text) => {
        messages.push(String(text).trim());
        say(heading(), ...shownMessages());
      },
      panacellaExit: (status) => {
        instance = null;
        window.panacella = null;
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        ended(status | 0);
      },
      panacellaFullscreen: (on) => fullscreen(!!on),
      panacellaNotice: notice,
    }).then((game) => {
      if (state !== 'starting') return; // it ended or failed while it started
      instance = game;
      window.panacella = game; // the running game, for the page's tests and benchmarks
      state = 'running';
    }, (err) => {
      // A stop the game has told (and ended on) already stays as it was told.
      if (state === 'starting') fail(String((err && err.message) || err));
    });
  }

  const BROWSER_KEYS = /^(F\d+|Shift|Control|Alt|Meta|OS|Tab|Escape|CapsLock|NumLock|ScrollLock)$/;
  // The first key or click starts the game and goes no further. A key the browser uses for
  // itself (F1..F12, a modifier, a shortcut) is left to the browser; Escape is one a browser
  // does not count as the player's permission to make sound, so it starts nothing either.
  window.addEventListener('keydown', (e) => {
    if (state !== 'ready' && state !== 'ended') return;
    if (e.ctrlKey || e.altKey || e.metaKey || BROWSER_KEYS.test(e.key)) return;
    if (state === 'ended' && e.key !== 'Enter' && e.key !== ' ') return; // only "Play again"
    e.preventDefault();
    e.stopImmediatePropagation();
    start();
  }, true);
  // A click or a finger starts it when it is let go: a finger's pointerdown does not count as
  // the player's permission to make sound, its pointerup and touchend do.
  for (const type of ['pointerup', 'touchend', 'click']) {
    window.addEventListener(type, (e) => {
      if (state === 'ready') {
        if (e.cancelable) e.preventDefault();
        start();
      }
      resumeSound();
    }, true);
  }
  window.addEventListener('keydown', resumeSound, true);
  // A browser may suspend the sound (a phone's call, the page in the background): any later
  // press resumes it.
  function resumeSound() {
    if (audio && audio.state === 'suspended') audio.resume().catch(() => {});
  }

  // The on-screen controls' and the gamepads' keys, as key events of the window's, which the
  // game's keyboard driver takes as it takes the keyboard's. While the page waits for its first
  // press (or offers another game), a pad's Space or Enter starts the game.
  const KEY_NAMES = { Space: ' ', Enter: 'Enter', Escape: 'Escape', ArrowUp: 'ArrowUp',
    ArrowDown: 'ArrowDown', ArrowLeft: 'ArrowLeft', ArrowRight: 'ArrowRight' };
  function key(code, down, fromPad) {
    if (state !== 'running') {
      if (down && fromPad && (code === 'Space' || code === 'Enter')) start();
      return;
    }
    window.dispatchEvent(new KeyboardEvent(down ? 'keydown' : 'keyup',
      { code: code, key: KEY_NAMES[code] || '', bubbles: true, cancelable: true }));
  }
  window.panacellaPage = { fit: fit, key: key };

  // ---- fullscreen ------------------------------------------------------------------------------
  // The game's F11 asks the browser for fullscreen; the browser leaving it by itself (Esc, its own
  // key) is told to the game, so that its next F11 enters again.
  function fullscreen(on) {
    gameFullscreen = on;
    if (on && !document.fullscreenElement) {
      document.documentElement.requestFullscreen({ navigationUI: 'hide' }).catch(() => tellGame(false));
    } else if (!on && document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    }
  }
  function tellGame(on) {
    gameFullscreen = on;
    if (instance && typeof instance.panacellaBrowserFullscreen === 'function')
      instance.panacellaBrowserFullscreen(on ? 1 : 0);
  }
  document.addEventListener('fullscreenchange', () => {
    fit();
    const on = !!document.fullscreenElement;
    if (on !== gameFullscreen) tellGame(on);
  });

  // A failure nobody caught while the game starts is a failure to start, said in the page.
  window.addEventListener('unhandledrejection', (e) => {
    if (state === 'starting') fail(String((e.reason && e.reason.message) || e.reason));
  });

  load();
})();
