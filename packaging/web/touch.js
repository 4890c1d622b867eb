// Panacella's on-screen controls for a touch screen: a four-way pad, Action (Space), Back
// (Escape) and Fullscreen, shown from the first touch (or at once on a coarse pointer), placed
// beside the picture (below it in portrait, at its sides in landscape), never over it. A finger
// held on a button holds its key, several fingers each hold their own, and a finger on the
// picture itself is Action. The keys go to the game as the keyboard's do (page.js: key()).
'use strict';
(function () {
  const pad = document.getElementById('pad');
  const canvas = document.getElementById('screen');
  const buttons = Array.from(pad.querySelectorAll('button'));
  const byId = (id) => document.getElementById(id);
  // Sizes in CSS px, every button at least 44: the pad's buttons are 58 unless smaller ones (down
  // to 48) let the picture be shown a scale larger.
  const SIZES = [58, 52, 48], GAP = 8;
  let DPAD, ACTION, SMALL, CLUSTER, BAND, PANEL;
  function sized(d) {
    DPAD = d;
    ACTION = Math.round(d * 1.65);
    SMALL = d - 2;
    CLUSTER = 3 * d; // the four-way pad's square
    // The room the controls take from the window: a band below the picture in portrait, a
    // panel at each side in landscape.
    BAND = PANEL = CLUSTER + 2 * GAP;
  }
  sized(SIZES[0]);

  let shown = false;
  const holders = new Map(); // a button (or the canvas) -> the pointer ids holding it down

  function page() {
    return window.panacellaPage;
  }

  function show() {
    if (shown) return;
    shown = true;
    pad.hidden = false;
    if (page()) page().fit();
  }

  // What the picture may use of a vw x vh window, and which way the controls sit.
  // A window too small to give both their room (less than half the picture's own size left)
  // gives the picture all of it, and the controls lie over it, faded.
  function room(vw, vh, dpr) {
    const all = { x: 0, y: 0, w: vw, h: vh };
    if (!shown) return all;
    const roomAt = (d) => {
      sized(d);
      return vh > vw ? { x: 0, y: 0, w: vw, h: vh - BAND }
        : { x: PANEL, y: 0, w: vw - 2 * PANEL, h: vh };
    };
    const scaleIn = (r) => Math.min(Math.floor(r.w * dpr / 320), Math.floor(r.h * dpr / 240));
    let best = SIZES[0], top = scaleIn(roomAt(best));
    for (const d of SIZES.slice(1)) {
      const k = scaleIn(roomAt(d));
      if (k > top) {
        best = d;
        top = k;
      }
    }
    const r = roomAt(best);
    const cramped = r.w < 160 || r.h < 120;
    pad.classList.toggle('over', cramped);
    return cramped ? all : r;
  }

  function put(id, x, y, w, h) {
    const b = byId(id);
    b.style.left = Math.round(x) + 'px';
    b.style.top = Math.round(y) + 'px';
    b.style.width = Math.round(w) + 'px';
    b.style.height = Math.round(h || w) + 'px';
  }

  // The four-way pad with its centre at (cx, cy).
  function putPad(cx, cy) {
    put('pad-up', cx - DPAD / 2, cy - 1.5 * DPAD, DPAD);
    put('pad-down', cx - DPAD / 2, cy + 0.5 * DPAD, DPAD);
    put('pad-left', cx - 1.5 * DPAD, cy - DPAD / 2, DPAD);
    put('pad-right', cx + 0.5 * DPAD, cy - DPAD / 2, DPAD);
  }

  // Lays the controls out in what the picture (pic, CSS px) leaves of the window: each cluster
  // in the middle of its own free part, so that they never cover the picture while there is
  // room, and over the background when there is not.
  function place(pic, vw, vh) {
    if (!shown) return;
    if (vh > vw) {
      const top = Math.min(pic.y + pic.h, vh - BAND), mid = top + (vh - top) / 2;
      const spare = Math.max(0, (vw - CLUSTER - SMALL - ACTION - 4 * GAP) / 4);
      putPad(GAP + spare + CLUSTER / 2, mid);
      put('pad-action', vw - GAP - spare - ACTION, mid - ACTION / 2, ACTION);
      const sx = (GAP + spare + CLUSTER + vw - GAP - spare - ACTION) / 2 - SMALL / 2;
      put('pad-back', sx, mid - SMALL - GAP / 2, SMALL);
      put('pad-fullscreen', sx, mid + GAP / 2, SMALL);
    } else {
      const left = Math.max(PANEL, pic.x), right = Math.min(vw - PANEL, pic.x + pic.w);
      const cy = vh / 2;
      putPad(left / 2, cy);
      put('pad-fullscreen', left / 2 - SMALL / 2, GAP, SMALL);
      const rx = right + (vw - right) / 2;
      put('pad-action', rx - ACTION / 2, cy - ACTION / 2 + DPAD / 2, ACTION);
      put('pad-back', rx - SMALL / 2, cy - ACTION / 2 - SMALL - GAP + DPAD / 2, SMALL);
    }
  }

  // ---- fingers ---------------------------------------------------------------------------------
  function codeOf(target) {
    return target === canvas ? 'Space' : target.dataset.code;
  }

  function down(target, e) {
    let ids = holders.get(target);
    if (!ids) holders.set(target, (ids = new Set()));
    const first = ids.size === 0;
    ids.add(e.pointerId);
    if (target !== canvas) target.classList.add('held');
    if (first && page()) page().key(codeOf(target), true);
  }

  function up(target, e) {
    const ids = holders.get(target);
    if (!ids || !ids.delete(e.pointerId) || ids.size) return;
    if (target !== canvas) target.classList.remove('held');
    if (page()) page().key(codeOf(target), false);
  }

  function letAllGo() {
    holders.forEach((ids, target) => {
      if (!ids.size) return;
      ids.clear();
      if (target !== canvas) target.classList.remove('held');
      if (page()) page().key(codeOf(target), false);
    });
  }

  const LIFTED = ['pointerup', 'pointercancel', 'lostpointercapture']; // a finger's end
  for (const b of buttons) {
    if (b.id === 'pad-fullscreen') continue;
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault(); // keeps the focus on the game, and no text or menu under the finger
      b.setPointerCapture(e.pointerId); // a finger that slides off still holds its key
      down(b, e);
    });
    for (const type of LIFTED) b.addEventListener(type, (e) => up(b, e));
  }
  // A finger on the picture is Action; a mouse's click there does what it always did (nothing).
  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse') return;
    e.preventDefault();
    canvas.setPointerCapture(e.pointerId);
    down(canvas, e);
  });
  for (const type of LIFTED) canvas.addEventListener(type, (e) => up(canvas, e));

  // The browser's fullscreen needs the player's own tap, so this button asks for it itself; the
  // game follows the change as it follows the browser's own key (page.js).
  byId('pad-fullscreen').addEventListener('click', (e) => {
    e.preventDefault();
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
  });

  window.addEventListener('blur', letAllGo);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) letAllGo();
  });
  window.addEventListener('contextmenu', (e) => e.preventDefault());
  // Older mobile browsers zoom on a double tap or a pinch whatever touch-action says.
  document.addEventListener('dblclick', (e) => e.preventDefault(), { passive: false });
  document.addEventListener('gesturestart', (e) => e.preventDefault(), { passive: false });
  document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });

  // Shown on the first touch, or at once where the main pointer is a finger.
  window.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch' || e.pointerType === 'pen') show();
  }, true);
  window.addEventListener('touchstart', show, { capture: true, passive: true });
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) show();

  window.panacellaControls = { room, place, shown: () => shown };
})();
