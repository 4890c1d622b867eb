#!/usr/bin/python3
"""The web page by touch, by gamepad, installed and offline: the page unpacked from the zip,
served from a folder of a local web server, in headless Chromium as a phone (CDP's device
metrics, touch emulation and fingers), with a fake gamepad the check installs, and with the web
server gone. Each check starts from its own state: its device, its saves, its page load.

    touch.py SITE SHOTS [OUT]

SITE is the unpacked zip, SHOTS the web_shots program that tells the harness's screens apart,
OUT a folder for the pictures of a failure. The status is 1 if any check failed."""
import os
import re
import shutil
import sys
import tempfile
import time
import traceback

import chromium
import engines
import play
from play import (FOLDER, MENU_X, QUIET, Failure, ache_with, ask, both, cursor, note, saved,
                  screen, state, wait_for, wait_js)
from selenium.webdriver.common.action_chains import ActionChains

SITE, SHOTS = sys.argv[1:3]
OUT = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix='panacella-touch-')
RATIOS = [1, 1.25, 1.5, 1.75, 2, 2.5, 3]


# ---- the web server: the site below FOLDER; it can go away, and serve another build's sw.js ----
class Server:
    offline = False
    sw = None  # bytes served as sw.js instead of the file
    wasm_asked = 0  # time panacella.wasm was last asked for


class Handler(play.Handler):
    cache = 'no-cache'

    def do_GET(self):
        if Server.offline:
            self.close_connection = True  # no answer at all, as with no network
            return
        bare = self.path.split('?', 1)[0]
        if bare.endswith('/panacella.wasm'):
            Server.wasm_asked = time.time()
        if Server.sw is not None and bare == FOLDER + 'sw.js':
            self.send_response(200)
            self.send_header('Content-Type', 'text/javascript')
            self.send_header('Content-Length', str(len(Server.sw)))
            self.end_headers()
            self.wfile.write(Server.sw)
            return
        super().do_GET()


ORIGIN = play.serve(SITE, Handler)
URL = ORIGIN + FOLDER


class Phone(engines.Driver):
    """The one Chromium of the checks, on a profile of its own; play.py's helpers play it."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix='panacella-chromium-')
        self.d = chromium.start(chromium.options(self.profile))


play.B = Phone()
play.OUT = OUT
play.picture_name = lambda what: 'touch-' + re.sub(r'\W+', '-', what)
d = play.B.d
cdp = d.execute_cdp_cmd
cdp('Network.enable', {})
play.start_helper(SHOTS)


# ---- the device --------------------------------------------------------------------------------
def device(w, h, dpr, touch):
    """A phone or tablet (touch: a mobile viewport and fingers only) or a computer's window."""
    cdp('Emulation.setDeviceMetricsOverride',
        {'width': w, 'height': h, 'deviceScaleFactor': dpr, 'mobile': touch,
         'screenWidth': w, 'screenHeight': h})
    cdp('Emulation.setTouchEmulationEnabled', {'enabled': touch, 'maxTouchPoints': 5})


fingers = {}  # id -> (x, y): the fingers on the screen now


def touch_points():
    return [{'x': x, 'y': y, 'id': i} for i, (x, y) in fingers.items()]


def finger_down(i, x, y):
    fingers[i] = (x, y)
    cdp('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': touch_points()})


def finger_up(i):
    x, y = fingers.pop(i)  # a touchEnd names the fingers lifted
    cdp('Input.dispatchTouchEvent',
        {'type': 'touchEnd', 'touchPoints': [{'x': x, 'y': y, 'id': i}]})


def centre(name):
    """The centre of the on-screen button named name (its accessible name), in CSS px."""
    r = d.execute_script(
        'const b = document.querySelector(`#pad button[aria-label="${arguments[0]}"]`);'
        'const r = b.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]',
        name)
    return r


def hold(name, test, what, finger=1, seconds=10):
    """Holds a finger on a button until test shows, then lifts it: a held button acts once."""
    x, y = centre(name) if name != 'picture' else picture_centre()
    finger_down(finger, x, y)
    try:
        return wait_for(test, seconds, 'after %s: %s' % (name, what))
    finally:
        finger_up(finger)


def picture_centre():
    return d.execute_script('const r = document.getElementById("screen").getBoundingClientRect();'
                            'return [r.left + r.width / 2, r.top + r.height / 2]')


# ---- the saves ---------------------------------------------------------------------------------
def clear_site():
    """The site's storage emptied while none of its pages is open, so that its service worker
    goes at once, not once its last page has gone."""
    d.get('about:blank')
    cdp('Storage.clearDataForOrigin', {'origin': ORIGIN, 'storageTypes': 'all'})


def fresh_page(saves=None, before=None):
    """The site's storage emptied (saves, service worker, its copy), the page loaded afresh with
    the saves given, asking for its first press."""
    clear_site()
    d.get(URL)
    wait_js('return document.getElementById("note").innerText.includes("to start")', 30,
            'the page asking for a first press')
    if saves is not None:
        play.reset_saves(saves)
        d.get(URL)
        wait_js('return document.getElementById("note").innerText.includes("to start")', 30,
                'the page asking for a first press again')
    if before:
        before()


def quiet_saves():
    return {'ache.dat': ache_with(QUIET)}


def tap_to_start():
    w, h = d.execute_script('return [innerWidth, innerHeight]')
    finger_down(1, w / 2, h / 2)
    finger_up(1)
    wait_js('return !!window.panacella', 30, 'the game running after a tap')


# ---- the layout --------------------------------------------------------------------------------
LAYOUT_JS = '''
const c = document.getElementById('screen').getBoundingClientRect();
const pad = document.getElementById('pad');
const buttons = Array.from(pad.querySelectorAll('button')).map(b => {
  const r = b.getBoundingClientRect();
  return {name: b.getAttribute('aria-label'), role: b.tagName, x: r.left, y: r.top, w: r.width,
          h: r.height, shown: !pad.hidden && r.width > 0};
});
return {canvas: [c.left, c.top, c.width, c.height], vw: innerWidth, vh: innerHeight,
        scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
        zoom: visualViewport.scale, dpr: devicePixelRatio, buttons: buttons,
        rendering: getComputedStyle(document.getElementById('screen')).imageRendering};
'''


def check_layout(w, h, dpr, controls):
    """The whole picture on screen at the largest whole scale in device pixels that leaves the
    controls their room, the page no wider than the device, the controls beside the picture."""
    lay = d.execute_script(LAYOUT_JS)
    x, y, cw, ch = lay['canvas']
    if lay['vw'] != w or lay['vh'] != h or lay['zoom'] != 1 or lay['scroll'][0] > w:
        raise Failure('the layout viewport is %sx%s at zoom %s, the page %s wide, on a %dx%d device'
                      % (lay['vw'], lay['vh'], lay['zoom'], lay['scroll'][0], w, h))
    if x < 0 or y < 0 or x + cw > w + 0.01 or y + ch > h + 0.01:
        raise Failure('the picture is not whole on screen: %s in %dx%d' % (lay['canvas'], w, h))
    # Layout keeps sizes in 64ths of a CSS pixel: 426 2/3 px is 426 42/64. What the device shows
    # is then measured by crisp().
    scale = round(cw * dpr / 320)
    if abs(cw * dpr - 320 * scale) > 0.1 or abs(ch * dpr - 240 * scale) > 0.1 or scale < 1:
        raise Failure('the picture is %sx%s device pixels' % (cw * dpr, ch * dpr))
    names = sorted(b['name'] for b in lay['buttons'] if b['shown'] and b['role'] == 'BUTTON')
    if not controls:
        return scale, lay
    if names != sorted(['Up', 'Down', 'Left', 'Right', 'Action', 'Back', 'Fullscreen']):
        raise Failure('the controls shown are %s' % names)
    for b in lay['buttons']:
        if b['w'] < 44 or b['h'] < 44:
            raise Failure('%s is %sx%s CSS px' % (b['name'], b['w'], b['h']))
        if b['x'] < 0 or b['y'] < 0 or b['x'] + b['w'] > w or b['y'] + b['h'] > h:
            raise Failure('%s is off the screen: %s' % (b['name'], b))
        if b['x'] < x + cw and x < b['x'] + b['w'] and b['y'] < y + ch and y < b['y'] + b['h']:
            raise Failure('%s covers the picture: %s over %s' % (b['name'], b, lay['canvas']))
    # No larger whole scale would have left the controls their room: portrait below, landscape
    # at the sides.
    return scale, lay


# ---- the checks --------------------------------------------------------------------------------
results = []


def check(name):
    def run(fn):
        t = time.time()
        try:
            fn()
            results.append((name, 'passed', time.time() - t))
        except Exception as e:
            detail = str(e) if isinstance(e, Failure) else traceback.format_exc()
            results.append((name, 'FAILED: ' + detail, time.time() - t))
        for i in list(fingers):
            finger_up(i)
        print('%-66s %s (%.1f s)' % (name, results[-1][1], results[-1][2]), flush=True)
        return fn
    return run


def faith_healing_by_touch(w, h, dpr, on_picture):
    device(w, h, dpr, True)
    fresh_page(quiet_saves())
    tap_to_start()
    scale, lay = check_layout(w, h, dpr, True)
    print('  %dx%d at %s: the picture at %dx (%s CSS px), controls %s' % (
        w, h, dpr, scale, [round(v, 2) for v in lay['canvas']],
        ', '.join('%s %dx%d at %d,%d' % (b['name'], b['w'], b['h'], b['x'], b['y'])
                  for b in lay['buttons'])))
    # Real buttons, by the names a screen reader gives them.
    tree = cdp('Accessibility.getFullAXTree', {})['nodes']
    named = sorted(n.get('name', {}).get('value', '') for n in tree
                   if n.get('role', {}).get('value') == 'button' and not n.get('ignored'))
    if named != sorted(['Up', 'Down', 'Left', 'Right', 'Action', 'Back', 'Fullscreen']):
        raise Failure('the buttons a screen reader finds: %s' % named)
    hold('Back', screen('mainPageOnNewGame'), 'main page on NEW GAME', seconds=20)
    # Two fingers, each on its own button, each hold their own key.
    finger_down(1, *centre('Left'))
    finger_down(2, *centre('Right'))
    try:
        wait_js('const s = window.panacella.panacellaState();'
                'return s.keys.join() === "ArrowLeft,ArrowRight"', 5, 'Left and Right held')
        finger_up(2)
        wait_js('return window.panacella.panacellaState().keys.join() === "ArrowLeft"', 5,
                'Left still held, Right let go')
    finally:
        for i in list(fingers):
            finger_up(i)
    wait_js('return window.panacella.panacellaState().keys.length === 0', 5, 'every key let go')
    hold('Action', both(screen('modePage'), cursor(MENU_X, 2)), 'mode page on BACK')
    hold('Up', cursor(MENU_X, 1), 'cursor on FAITH HEALING')
    hold('Action', lambda p: not ask('cursor %d %d' % (MENU_X, 135), p), 'FAITH HEALING chosen')
    wait_for(screen('fthInstructions'), 20, 'faith healing instructions')
    idle = hold('Action', screen('hintBox'), 'instructions dismissed')
    if saved('max.dat'):
        raise Failure('a record before the chain: %s' % saved('max.dat'))
    x, y = picture_centre() if on_picture else centre('Action')
    finger_down(1, x, y)
    try:
        wait_for(lambda p: not ask('sameClock', p, idle), 5, 'the chain clock running')
        time.sleep(1.5)
        if state()['keys'] != ['Space']:
            raise Failure('held while healing: %s' % state()['keys'])
    finally:
        finger_up(1)
    end = time.time() + 10
    while time.time() < end and not saved('max.dat'):
        time.sleep(0.2)
    rec = saved('max.dat')
    if not rec or len(rec) != 7 or not any(rec):
        raise Failure('max.dat after the chain: %s' % rec)
    print('  record saved: %s' % rec)


@check('a portrait phone (390x844 at 3) by touch alone: FAITH HEALING, Action held, the record '
       'saved')
def _():
    faith_healing_by_touch(390, 844, 3, False)


@check('a landscape phone (844x390 at 3) by touch alone, a finger on the picture as Action')
def _():
    faith_healing_by_touch(844, 390, 3, True)


@check('a small phone (360x640 at 2) and a tablet (820x1180 at 2): the picture whole, the '
       'controls beside it; turned, the same; the fullscreen button in and out')
def _():
    for w, h, dpr in [(360, 640, 2), (820, 1180, 2)]:
        device(w, h, dpr, True)
        fresh_page()
        tap_to_start()
        for (a, b) in [(w, h), (h, w), (w, h)]:  # turned and back, without a reload
            device(a, b, dpr, True)
            wait_js('return innerWidth === %d && innerHeight === %d' % (a, b), 5, 'turned')
            time.sleep(0.2)
            scale, lay = check_layout(a, b, dpr, True)
            print('  %dx%d at %s: the picture at %dx, %s CSS px' % (
                a, b, dpr, scale, [round(v, 2) for v in lay['canvas']]))
        # The fullscreen button, tapped, and tapped again.
        for on in (True, False):
            x, y = centre('Fullscreen')
            finger_down(1, x, y)
            finger_up(1)
            wait_js('return %s!!document.fullscreenElement' % ('' if on else '!'), 10,
                    'fullscreen %s after a tap on its button' % ('on' if on else 'off'))


@check('under the fingers nothing zooms, scrolls, selects or opens a menu: a pinch, a double '
       'tap, a long press, a swipe')
def _():
    device(390, 844, 3, True)
    fresh_page(quiet_saves())
    tap_to_start()
    d.execute_script('window.menus = []; window.addEventListener("contextmenu",'
                     ' e => menus.push(e.defaultPrevented))')
    x, y = picture_centre()
    bx, by = centre('Action')
    # Raw fingers: the browser's own synthesized gestures neither scroll nor zoom a headless page.
    def touch(kind, *points):
        cdp('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': [
            {'x': px, 'y': py, 'id': i + 1} for i, (px, py) in enumerate(points)]})

    def swipe(x0, y0, dx, dy):
        touch('touchStart', (x0, y0))
        for i in range(1, 11):
            touch('touchMove', (x0 + dx * i / 10, y0 + dy * i / 10))
            time.sleep(0.02)
        touch('touchEnd', (x0 + dx, y0 + dy))

    swipe(195, 600, -150, -400)  # over the background
    swipe(x, y, 0, -150)  # over the picture
    touch('touchStart', (x - 40, y), (x + 40, y))  # a pinch across the picture
    for i in range(1, 11):
        touch('touchMove', (x - 40 - 10 * i, y), (x + 40 + 10 * i, y))
        time.sleep(0.02)
    touch('touchEnd', (x - 140, y), (x + 140, y))
    for px, py in [(195, 480), (bx, by)]:  # double taps on the background and a button
        for _ in range(2):
            touch('touchStart', (px, py))
            touch('touchEnd', (px, py))
            time.sleep(0.08)
    touch('touchStart', (bx, by))  # a long press
    time.sleep(1.5)
    touch('touchEnd', (bx, by))
    time.sleep(0.5)
    seen = d.execute_script('return {zoom: visualViewport.scale, scroll: [scrollX, scrollY,'
                            ' visualViewport.offsetLeft, visualViewport.offsetTop],'
                            ' selected: String(getSelection()), menus: window.menus,'
                            ' keys: window.panacella.panacellaState().keys}')
    print('  after the gestures: %s' % seen)
    if seen['zoom'] != 1 or any(seen['scroll']) or seen['selected'] or \
            not all(seen['menus']) or seen['keys']:
        raise Failure('after a pinch, double taps, a swipe and a long press: %s' % seen)


@check('a game started by a tap plays its music; suspended, a later tap resumes it')
def _():
    device(390, 844, 3, True)
    fresh_page(quiet_saves())
    tap_to_start()
    end, heard = time.time() + 20, 0
    state()
    while time.time() < end and heard < 0.01:
        time.sleep(0.25)
        heard = max(heard, state()['audio']['rms'])
    s = state()['audio']
    if heard < 0.01 or s['state'] != 'running':
        raise Failure('level %.4f, sound %s' % (heard, s))
    print('  title music after a tap: rms %.3f, %s' % (heard, s))
    # Suspended by the browser (a call, the page behind another), the sound comes back at the
    # next tap, here on the background.
    d.execute_async_script('const done = arguments[0];'
                           'window.panacella.audioContext.suspend().then(() => done(true))')
    if state()['audio']['state'] != 'suspended':
        raise Failure('the sound could not be suspended: %s' % state()['audio'])
    finger_down(1, 195, 480)
    finger_up(1)
    wait_js('return window.panacella.panacellaState().audio.state === "running"', 5,
            'the sound resumed by a tap')


# Compares, inside the page, a screenshot of the picture's place (device pixels, with a margin of
# a few on each side) with the game's own picture scaled up by whole pixels: the number of device
# pixels that differ, and the first. The picture's corner is looked for within a device pixel or
# two of where the layout puts it, since the screenshot's clip, given in CSS pixels, is itself
# rounded to device pixels; every pixel of the picture is then compared from that corner.
COMPARE_JS = '''
const done = arguments[arguments.length - 1];
const [png, scale, before, ox, oy] = arguments;
const img = new Image();
img.onload = () => {
  const c = new OffscreenCanvas(img.width, img.height), x = c.getContext('2d');
  x.drawImage(img, 0, 0);
  const s = x.getImageData(0, 0, img.width, img.height).data;
  const g = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
  let sig = 0;
  for (let i = 0; i < g.length; i += 97) sig = (sig * 31 + g[i]) | 0;
  if (sig !== before) { done({moved: true}); return; }
  const w = 320 * scale, h = 240 * scale;
  let best = null;
  for (let dy = -2; dy <= 2; dy++)
    for (let dx = -2; dx <= 2; dx++) {
      const x0 = ox + dx, y0 = oy + dy;
      if (x0 < 0 || y0 < 0 || x0 + w > img.width || y0 + h > img.height) continue;
      let bad = 0, first = null;
      for (let y = 0; y < h && (!best || bad < best.bad); y++)
        for (let xx = 0; xx < w; xx++) {
          const gi = (2 * Math.floor(y / scale) * 640 + 2 * Math.floor(xx / scale)) * 4;
          const si = ((y0 + y) * img.width + x0 + xx) * 4;
          if (Math.abs(s[si] - g[gi]) > 2 || Math.abs(s[si + 1] - g[gi + 1]) > 2 ||
              Math.abs(s[si + 2] - g[gi + 2]) > 2) {
            bad++;
            if (!first) first = [xx, y];
          }
        }
      if (!best || bad < best.bad) best = {bad: bad, first: first, at: [dx, dy]};
    }
  done(best || {size: [img.width, img.height]});
};
img.onerror = () => done({error: 'the screenshot did not decode'});
img.src = 'data:image/png;base64,' + png;
'''
SIGNATURE_JS = '''
const g = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
let sig = 0;
for (let i = 0; i < g.length; i += 97) sig = (sig * 31 + g[i]) | 0;
return sig;
'''


def crisp(what):
    """Every device pixel of the picture's place is the game's pixel it stands for."""
    lay = d.execute_script(LAYOUT_JS)
    x, y, cw, ch = lay['canvas']
    dpr = lay['dpr']
    scale = round(cw * dpr / 320)
    for _ in range(20):
        before = d.execute_script(SIGNATURE_JS)
        margin = 3 / dpr  # CSS pixels: three device pixels
        cx, cy = max(0, x - margin), max(0, y - margin)
        shot = cdp('Page.captureScreenshot', {'format': 'png', 'clip': {
            'x': cx, 'y': cy, 'width': cw + x - cx + margin, 'height': ch + y - cy + margin,
            'scale': 1}})['data']
        r = d.execute_async_script(COMPARE_JS, shot, scale, before, round((x - cx) * dpr),
                                   round((y - cy) * dpr))
        if r.get('moved'):
            continue
        if r.get('bad') == 0:
            return scale
        raise Failure('%s: %s' % (what, r))
    raise Failure('%s: the picture never stood still' % what)


@check('the picture whole and crisp at every device pixel ratio, a change of ratio followed; '
       'smoothly smaller where 1x does not fit')
def _():
    device(1000, 800, 1, False)
    fresh_page(quiet_saves())
    ActionChains(d).key_down(' ').key_up(' ').perform()
    wait_js('return !!window.panacella', 30, 'the game running')
    ActionChains(d).key_down('\ue00c').perform()  # Escape: to the still menu
    try:
        wait_for(screen('mainPageOnNewGame'), 20, 'main page')
    finally:
        ActionChains(d).key_up('\ue00c').perform()
    for dpr in RATIOS:  # the ratio alone changes: no reload, no resize of the window's CSS size
        cdp('Emulation.setDeviceMetricsOverride', {'width': 1000, 'height': 800,
                                                   'deviceScaleFactor': dpr, 'mobile': False})
        wait_js('return devicePixelRatio === %s' % dpr, 5, 'the ratio %s' % dpr)
        want = min(int(1000 * dpr) // 320, int(800 * dpr) // 240)
        play.poll('const r = document.getElementById("screen").getBoundingClientRect();'
                  'return Math.abs(r.width * devicePixelRatio - %d) < 0.01' % (320 * want), 3)
        scale, lay = check_layout(1000, 800, dpr, False)
        if scale != want:
            raise Failure('at %s the picture is at %dx, not %dx' % (dpr, scale, want))
        crisp('1000x800 at %s' % dpr)
        print('  1000x800 at %s: %dx, crisp' % (dpr, scale))
    for w, h, dpr in [(390, 844, 3), (844, 390, 3), (412, 915, 2.625), (360, 640, 1.5)]:
        device(w, h, dpr, True)
        d.get(URL)
        wait_js('return document.getElementById("note").innerText.includes("to start")', 30,
                'the page')
        tap_to_start()
        wait_for(lambda p: p.count('4') > 1000, 20, 'a picture')
        scale, _ = check_layout(w, h, dpr, True)
        crisp('%dx%d at %s' % (w, h, dpr))
        print('  %dx%d at %s: %dx, crisp' % (w, h, dpr, scale))
    device(300, 200, 1, False)
    d.get(URL)
    wait_js('return innerWidth === 300 && document.getElementById("note").innerText'
            '.includes("to start")', 20, 'a small window')
    lay = d.execute_script(LAYOUT_JS)
    x, y, cw, ch = lay['canvas']
    if lay['rendering'] == 'pixelated' or abs(cw / ch - 4 / 3) > 0.01 or cw > 300 or ch > 200 \
            or min(300 - cw, 200 - ch) > 1:
        raise Failure('in 300x200 the picture shows at %s, %s' % (lay['canvas'], lay['rendering']))
    print('  300x200 at 1: %s CSS px, smoothed' % [round(v, 2) for v in lay['canvas']])


PAD_JS = '''
const buttons = [];
for (let i = 0; i < 17; i++) buttons.push({pressed: false, touched: false, value: 0});
window.testPad = {id: 'test pad (STANDARD GAMEPAD)', index: 0, connected: true,
  mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0], buttons: buttons};
navigator.getGamepads = () => [window.testPad, null, null, null];
'''


def pad_button(i, down):
    d.execute_script('const b = window.testPad.buttons[%d]; b.pressed = b.touched = %s;'
                     'b.value = %d' % (i, 'true' if down else 'false', 1 if down else 0))


def pad_axis(i, v):
    d.execute_script('window.testPad.axes[%d] = %s' % (i, v))


def pad_hold(set_on, set_off, test, what):
    set_on()
    try:
        return wait_for(test, 10, what)
    finally:
        set_off()
        wait_js('return window.panacella.panacellaState().keys.length === 0', 5,
                'every key let go after ' + what)


@check('a gamepad (standard mapping): A starts and chooses, B is Escape, the d-pad and the left '
       'stick the arrows, Start Enter, a held button held')
def _():
    device(1000, 800, 1, False)
    sid = cdp('Page.addScriptToEvaluateOnNewDocument', {'source': PAD_JS})
    try:
        fresh_page(quiet_saves())
        pad_button(0, True)
        wait_js('return !!window.panacella', 30, 'the game started by A')
        pad_button(0, False)
        wait_js('return window.panacella.panacellaState().keys.length === 0', 5,
                'nothing held after the start')
        pad_hold(lambda: pad_button(1, True), lambda: pad_button(1, False),
                 screen('mainPageOnNewGame'), 'B: the main page')
        pad_hold(lambda: pad_button(13, True), lambda: pad_button(13, False),
                 cursor(MENU_X, 1), 'd-pad down: row 1')
        # The stick held down for a second moves the cursor once.
        pad_axis(1, 0.9)
        try:
            wait_for(cursor(MENU_X, 2), 10, 'the stick down: row 2')
            end = time.time() + 1
            while time.time() < end:
                if not ask('cursor %d %d' % (MENU_X, 150), play.picture()):
                    raise Failure('the cursor moved on while the stick was held')
            if state()['keys'] != ['ArrowDown']:
                raise Failure('held: %s' % state()['keys'])
        finally:
            pad_axis(1, 0)
        wait_js('return window.panacella.panacellaState().keys.length === 0', 5, 'let go')
        pad_hold(lambda: pad_axis(1, -1), lambda: pad_axis(1, 0), cursor(MENU_X, 1), 'stick up')
        pad_hold(lambda: pad_button(12, True), lambda: pad_button(12, False), cursor(MENU_X, 0),
                 'd-pad up: NEW GAME')
        pad_hold(lambda: pad_button(9, True), lambda: pad_button(9, False),
                 both(screen('modePage'), cursor(MENU_X, 2)), 'Start: the mode page')
        pad_button(0, True)
        try:
            wait_js('return window.panacella.panacellaState().keys.join() === "Space"', 5,
                    'A held as Space')
        finally:
            pad_button(0, False)
    finally:
        cdp('Page.removeScriptToEvaluateOnNewDocument', {'identifier': sid['identifier']})


@check('after one visit the game starts and plays offline; it is installable; a new build '
       'replaces the kept one at the next visit')
def _():
    device(1000, 800, 1, False)
    fresh_page()
    KEPT_JS = ('const done = arguments[0]; navigator.serviceWorker.getRegistration()'
               '.then(r => caches.keys().then(k => done({kept: k, active: r && r.active && '
               'r.active.state, controlled: !!navigator.serviceWorker.controller})))')
    end, ready = time.time() + 20, None
    while time.time() < end:
        ready = d.execute_async_script(KEPT_JS)
        if ready['active'] == 'activated' and ready['controlled'] and ready['kept']:
            break
        time.sleep(0.2)
    else:
        raise Failure('the page\'s files never kept: %s' % ready)
    errors = cdp('Page.getInstallabilityErrors', {})['installabilityErrors']
    manifest = cdp('Page.getAppManifest', {})
    if errors or manifest.get('errors'):
        raise Failure('installability: %s; manifest: %s' % (errors, manifest.get('errors')))
    print('  kept as %s; installable' % ready)
    Server.offline = True
    try:
        d.get(URL)
        wait_js('return document.getElementById("note").innerText.includes("to start")', 30,
                'the page offline asking for its first press')
        ActionChains(d).key_down(' ').key_up(' ').perform()
        wait_js('return !!window.panacella', 30, 'the game running offline')
        wait_for(screen('titleMenu'), 20, 'the title offline')
    finally:
        Server.offline = False
    with open(os.path.join(SITE, 'sw.js'), 'rb') as f:
        old = f.read()
    build = re.search(rb"BUILD = '([0-9a-f]+)'", old).group(1)
    Server.sw = old.replace(build, b'0123456789abcdef')
    try:
        d.get(URL)
        wait_js('return document.getElementById("note").innerText.includes("to start")', 30,
                'the page of the new build')
        keys = None
        end = time.time() + 15
        while time.time() < end:
            keys = d.execute_async_script('const done = arguments[0]; caches.keys().then(done)')
            if keys == ['panacella-0123456789abcdef']:
                break
            time.sleep(0.2)
        else:
            raise Failure('kept after the new build: %s' % keys)
    finally:
        Server.sw = None


@check('a slow network (1.6 Mbit/s, 150 ms): the game fetched while the page waits, its '
       'progress shown')
def _():
    device(1000, 800, 1, False)
    clear_site()
    cdp('Network.setCacheDisabled', {'cacheDisabled': True})
    cdp('Network.emulateNetworkConditions', {'offline': False, 'latency': 150,
                                             'downloadThroughput': 200000,
                                             'uploadThroughput': 200000})
    try:
        Server.wasm_asked = 0
        d.get(URL)
        seen = set()
        end = time.time() + 30
        while time.time() < end:
            m = re.search(r'Loading the game: (\d+)%', note())
            if m:
                seen.add(int(m.group(1)))
            elif seen and 'to start' in note():
                break
            time.sleep(0.05)
        if not [p for p in seen if 0 < p < 100] or 'to start' not in note():
            raise Failure('progress seen: %s; the page says %r' % (sorted(seen), note()))
        asked = Server.wasm_asked
        t = time.time()
        ActionChains(d).key_down(' ').key_up(' ').perform()
        wait_js('return window.panacella && window.panacella.panacellaState().frames > 0', 10,
                'a picture after the press')
        print('  progress seen at %s%%; the wasm asked for %.1f s before the press, the first '
              'picture %.2f s after it' % (sorted(seen), t - asked, time.time() - t))
        if not asked or asked > t:
            raise Failure('the wasm was not fetched before the press')
    finally:
        cdp('Network.emulateNetworkConditions', {'offline': False, 'latency': 0,
                                                 'downloadThroughput': -1, 'uploadThroughput': -1})
        cdp('Network.setCacheDisabled', {'cacheDisabled': False})


@check('a page opened from the disk (file://) says why it cannot run')
def _():
    d.get('file://' + os.path.abspath(SITE) + '/index.html')
    wait_js('return document.getElementById("note").innerText.includes("file://")', 10,
            'the page saying why')
    print('  it says: %r' % note())


d.quit()
play.stop()
shutil.rmtree(play.B.profile, ignore_errors=True)
failed = [r for r in results if r[1] != 'passed']
print('touch checks: %d passed, %d failed' % (len(results) - len(failed), len(failed)))
sys.exit(1 if failed else 0)
