// Panacella's gamepads, through the browser's Gamepad API in its standard mapping: the d-pad and
// the left stick are the arrows, A (button 0) is Space, B (1) is Escape, Start (9) is Enter. A
// held button holds its key; any number of pads may press. The keys go to the game as the
// keyboard's do (page.js: key()); while the page waits for its first press, a button starts it.
'use strict';
(function () {
  if (typeof navigator.getGamepads !== 'function') return;
  const BUTTONS = { 12: 'ArrowUp', 13: 'ArrowDown', 14: 'ArrowLeft', 15: 'ArrowRight',
    0: 'Space', 1: 'Escape', 9: 'Enter' };
  const STICK = 0.5; // how far the left stick leans before it counts as an arrow
  let held = new Set();  // the codes the pads hold down now
  let stale = new Set(); // held when the page lost the focus: ignored until let go
  let polling = false;

  function pads() {
    return Array.from(navigator.getGamepads() || []).filter((p) => p && p.connected !== false);
  }

  function pressedNow(list) {
    const now = new Set();
    for (const p of list) {
      const b = p.buttons || [];
      for (const i in BUTTONS) {
        const x = b[i];
        if (x && (x.pressed || x.value > 0.5 || x === 1)) now.add(BUTTONS[i]);
      }
      const ax = p.axes || [];
      if (ax[0] < -STICK) now.add('ArrowLeft');
      if (ax[0] > STICK) now.add('ArrowRight');
      if (ax[1] < -STICK) now.add('ArrowUp');
      if (ax[1] > STICK) now.add('ArrowDown');
    }
    return now;
  }

  function poll() {
    const list = pads();
    const now = pressedNow(list);
    for (const c of stale) if (!now.has(c)) stale.delete(c);
    for (const c of stale) now.delete(c);
    const page = window.panacellaPage;
    for (const c of held) if (!now.has(c) && page) page.key(c, false);
    for (const c of now) if (!held.has(c) && page) page.key(c, true, true);
    held = now;
    polling = list.length > 0 || held.size > 0;
    if (polling) requestAnimationFrame(poll);
  }

  function begin() {
    if (polling) return;
    polling = true;
    requestAnimationFrame(poll);
  }
  window.addEventListener('gamepadconnected', begin);
  // A pad already connected when the page opened tells of itself only once a button is pressed,
  // and not in every browser: it is looked for twice a second.
  setInterval(() => {
    if (!polling && pads().length) begin();
  }, 500);
  function away() {
    if (!document.hidden && document.hasFocus()) return;
    for (const c of held) stale.add(c);
    held = new Set(); // the game lets go every key itself when the page loses the focus
  }
  window.addEventListener('blur', away);
  document.addEventListener('visibilitychange', away);
})();
