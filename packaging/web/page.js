// Panacella's page: starts the game on the player's first key or click (browsers let a page
// make sound only after one), keeps the picture at the largest whole scale that fits, follows the
// game in and out of fullscreen, and says in the page what would otherwise be a blank canvas: a
// start-up failure, the game's own messages, the end of the game.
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

  // ---- the picture ----------------------------------------------------------------------------
  // The largest whole multiple of 320x240 in device pixels that fits the window, centred, its
  // corner on a whole device pixel so that no row or column is smeared.
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.floor(window.innerWidth * dpr), h = Math.floor(window.innerHeight * dpr);
    const scale = Math.max(1, Math.min(Math.floor(w / PICTURE_W), Math.floor(h / PICTURE_H)));
    const cw = PICTURE_W * scale, ch = PICTURE_H * scale;
    canvas.style.width = cw / dpr + 'px';
    canvas.style.height = ch / dpr + 'px';
    canvas.style.left = Math.max(0, Math.floor((w - cw) / 2)) / dpr + 'px';
    canvas.style.top = Math.max(0, Math.floor((h - ch) / 2)) / dpr + 'px';
  }
  window.addEventListener('resize', fit);
  fit();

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
    say(heading(), paragraph('Press Space or Enter, or click, to start.'),
      paragraph('This first press only lets the page make sound; the game does not take it.',
        'small'));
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
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('this browser has no WebAssembly, which the game is made of.');
      return;
    }
    const script = document.createElement('script');
    script.src = 'panacella.js';
    script.onload = () => {
      if (typeof window.Panacella !== 'function') fail('panacella.js holds no game.');
      else askForPress();
    };
    script.onerror = () => fail('panacella.js could not be loaded.');
    document.body.appendChild(script);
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
    quiet();
    canvas.focus({ preventScroll: true });
    window.Panacella({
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
  window.addEventListener('pointerdown', (e) => {
    if (state !== 'ready') return;
    e.preventDefault();
    start();
  }, true);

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
