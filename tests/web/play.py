"""The page played as a player would, for the web checks (check.py): the web server that serves
the site below a folder, the canvas read back as the end-to-end harness's shades and its screens
told apart by web_shots, keys through the browser's own input, the sound's level measured in the
page, the saves in the browser's IndexedDB, and the steps through the game's menus. check.py sets
SITE, OUT, ENGINE, B (the engine, engines.py), URL, server (serve) and helper (start_helper)
before a check runs; faults.py and touch.py, which start a Chromium of their own (an
engines.Driver), set B, OUT and the server and helper the same way."""
import json
import os
import subprocess
import time

from selenium.webdriver.common.keys import Keys

import chromium

SITE = OUT = ENGINE = None  # the unpacked zip, the folder for failures' pictures, the engine's name
FOLDER = '/games/arcade/panacella/'  # a host may put the page in any folder: not at the top
SAVES_DB, SAVES = '/panacella', '/panacella/'  # the game's IDBFS folder and its database

# Achievement slots: those the way to the menu and its count earn (no notice slides in), and
# nine, to which starting the game adds LAUNCHED THE GAME and the tenth's own.
QUIET = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21]
NINE = [1, 2, 3, 4, 5, 6, 8, 9, 10]
ELEVEN = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]
MENU_X, BONUS_X = 90, 48


def row_y(k):
    return 120 + 15 * k


def ache_with(slots):
    return [255 if i in slots else 0 for i in range(30)]


class Failure(Exception):
    pass


# ---- the web server: the site below FOLDER, every request noted ----------------------------------
requests = []  # (path, status)


class Handler(chromium.Handler):
    """The site's files below folder, and nothing else; every request noted."""
    folder = FOLDER

    def translate_path(self, path):
        bare = path.split('?', 1)[0].split('#', 1)[0]
        if not bare.startswith(self.folder):
            return os.path.join(self.directory, '.no-such-file')
        return super().translate_path('/' + path[len(self.folder):])

    def send_response(self, code, message=None):
        requests.append((self.path, code))
        super().send_response(code, message)


server = None
URL = None


def serve(site, handler=Handler):
    """Serves site below handler's folder; its origin (scheme, host and port)."""
    global server
    server, origin = chromium.serve(site, handler)
    return origin


# ---- the browser: the engine started by main() ----------------------------------------------------
B = None
browser_urls = []  # every URL the browser asked for, from its network log (Chromium's only)
console = []


def drain_logs():
    if ENGINE != 'chromium':
        return
    for e in B.d.get_log('performance'):
        m = json.loads(e['message'])['message']
        if m.get('method') == 'Network.requestWillBeSent':
            browser_urls.append(m['params']['request']['url'])
    for e in B.d.get_log('browser'):
        console.append(e['message'])


# ---- the screens, told apart by the end-to-end harness's own rules ------------------------------
helper = None


def start_helper(shots):
    global helper
    helper = subprocess.Popen([shots, 'ask'], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)


def stop():
    """The web server and the helper stopped."""
    server.shutdown()
    helper.stdin.close()
    helper.wait()


def ask(question, *pictures):
    helper.stdin.write(' '.join([question, *pictures]) + '\n')
    helper.stdin.flush()
    answer = helper.stdout.readline().strip()
    if answer not in ('0', '1'):
        raise Failure('web_shots cannot answer %s: %r' % (question, answer))
    return answer == '1'


# The canvas as the harness's Shot: 320x240 characters, each 2x2 block of the 640x480 canvas
# one of the four shades ('1'..'4'), '0' for another colour, '-' for a block of several.
PICTURE_JS = '''
const c = document.getElementById('screen');
if (!c || c.width !== 640 || c.height !== 480) return null;
const x = c.getContext('2d');
if (!x) return null;
const d = x.getImageData(0, 0, 640, 480).data;
const shades = [[56, 56, 40], [134, 117, 89], [182, 166, 109], [235, 219, 158]];
const out = [];
for (let y = 0; y < 240; y++)
  for (let xx = 0; xx < 320; xx++) {
    const i = (2 * y * 640 + 2 * xx) * 4;
    let same = true;
    for (const j of [i + 4, i + 2560, i + 2564])
      same = same && d[j] === d[i] && d[j + 1] === d[i + 1] && d[j + 2] === d[i + 2];
    if (!same) { out.push('-'); continue; }
    let s = 0;
    for (let k = 0; k < 4 && !s; k++)
      if (Math.abs(d[i] - shades[k][0]) <= 3 && Math.abs(d[i + 1] - shades[k][1]) <= 3 &&
          Math.abs(d[i + 2] - shades[k][2]) <= 3) s = k + 1;
    out.push(String(s));
  }
return out.join('');
'''
last = None  # the last picture polled
picture_name = lambda what: what.replace(' ', '-')  # the file a failure's picture is kept in


def picture():
    global last
    p = B.js(PICTURE_JS)
    if p:
        last = p
    return p


def keep(name):
    """Keeps the last picture (as the harness's shades, a PGM) to look at after a failure, where
    there is a folder for it."""
    if not last or not OUT:
        return
    grey = {'1': 40, '2': 110, '3': 170, '4': 235, '0': 255, '-': 0}
    with open(os.path.join(OUT, name + '.pgm'), 'wb') as f:
        f.write(b'P5 320 240 255\n' + bytes(grey[c] for c in last))


def wait_for(test, seconds=10, what=None):
    """Polls the canvas until test(picture) holds; a Failure naming what at the deadline."""
    end = time.time() + seconds
    while time.time() < end:
        p = picture()
        if p and test(p):
            return p
        time.sleep(0.03)
    if what is None:
        return None
    keep(picture_name(what))
    raise Failure('never seen: ' + what)


def screen(name):
    return lambda p: ask(name, p)


def cursor(x, row):
    return lambda p: ask('cursor %d %d' % (x, row_y(row)), p)


def both(*tests):
    return lambda p: all(t(p) for t in tests)


KEYS = {'Escape': Keys.ESCAPE, 'Return': Keys.RETURN, 'space': Keys.SPACE, 'Up': Keys.ARROW_UP,
        'Down': Keys.ARROW_DOWN, 'a': 'a', 'F11': Keys.F11}


def key_down(k):
    B.keys([('down', KEYS[k])])


def key_up(k):
    B.keys([('up', KEYS[k])])


def press(k, test, what, seconds=10):
    """Holds k until test shows, then lets it go: a key held acts once. Never pressed twice."""
    key_down(k)
    try:
        return wait_for(test, seconds, 'after %s: %s' % (k, what))
    finally:
        key_up(k)


def press_and_wait(k, taken, result, what, seconds=20):
    press(k, lambda p: taken(p) or result(p), what + ' begun')
    return wait_for(result, seconds, what)


def move_cursor(x, start, to):
    while start != to:
        up = to < start
        start += -1 if up else 1
        press('Up' if up else 'Down', cursor(x, start), 'cursor on row %d' % start)


def state():
    return B.js('return window.panacella ? window.panacella.panacellaState() : null')


def level(seconds, since_last=False):
    """The loudest the sound sent was over the next seconds, in windows of an eighth; with
    since_last the first window also holds what was sent since the level was last read."""
    if not since_last:
        state()  # the level is of what was sent since the last asking
    top = 0
    for _ in range(max(1, round(seconds * 8))):
        time.sleep(0.125)
        top = max(top, state()['audio']['rms'])
    return top


def note():
    return B.js(
        'const n = document.getElementById("note"); return n.hidden ? "" : n.innerText')


def poll(script, seconds, every=0.02):
    """chromium.poll in any engine."""
    return chromium.until(lambda: B.js(script), seconds, every)


def wait_js(script, seconds, what):
    v = poll(script, seconds)
    if not v:
        raise Failure('never came: ' + what)
    return v


def show_page():
    """Brings the tab to the front again. Headless Chromium leaves it hidden after another tab
    took the front or after a freeze, and a hidden page gets no display refresh: the game would
    never put another picture up, even after a reload."""
    B.d.execute_cdp_cmd('Page.bringToFront', {})
    wait_js('return document.visibilityState === "visible"', 10, 'the page shown again')


# ---- the saves, as the browser keeps them ----------------------------------------------------------
# emscripten's IDBFS: a database named after the mounted folder, one store of entries keyed by
# path, each {timestamp, mode, contents}. A fault script that replaces indexedDB.open keeps the
# real one as window.realOpen, for the check's own readings. 'list' reads every entry and never
# makes the database: one that is not there holds nothing.
IDB_JS = '''
const done = arguments[arguments.length - 1];
const [db, op, path, bytes] = arguments;
const open = window.realOpen || IDBFactory.prototype.open;
const req = open.call(indexedDB, db, 21);
req.onupgradeneeded = () => {
  if (op === 'list') return req.transaction.abort();
  const s = req.result.createObjectStore('FILE_DATA');
  s.createIndex('timestamp', 'timestamp', {unique: false});
};
req.onerror = () => done(op === 'list' && req.error && req.error.name === 'AbortError'
                         ? {} : 'error: ' + req.error);
req.onsuccess = () => {
  const reading = op === 'read' || op === 'list';
  const t = req.result.transaction(['FILE_DATA'], reading ? 'readonly' : 'readwrite');
  const s = t.objectStore('FILE_DATA');
  t.onabort = () => { req.result.close(); done('error: ' + t.error); };
  if (op === 'read') {
    const g = s.get(path);
    g.onsuccess = () => { done(g.result ? Array.from(g.result.contents) : null); req.result.close(); };
  } else if (op === 'list') {
    const got = {};
    s.openCursor().onsuccess = (e) => {
      const c = e.target.result;
      if (!c) return;
      got[c.key] = Array.from(c.value.contents);
      c.continue();
    };
    t.oncomplete = () => { req.result.close(); done(got); };
  } else if (op === 'clear') {
    s.clear();
    t.oncomplete = () => { done(true); req.result.close(); };
  } else {
    s.put({timestamp: new Date(), mode: 33206, contents: new Uint8Array(bytes)}, path);
    t.oncomplete = () => { done(true); req.result.close(); };
  }
};
'''


def saved(name):
    """The file's bytes as the browser keeps them (the game's file system stores signed ones)."""
    v = B.js_async(IDB_JS, SAVES_DB, 'read', SAVES + name, None)
    return None if v is None else [b & 255 for b in v]


def all_saved():
    """Every file the browser keeps, by name, without making the database."""
    v = B.js_async(IDB_JS, SAVES_DB, 'list', '', None)
    if not isinstance(v, dict):
        raise Failure('the saves could not be read back: %s' % v)
    return {k[len(SAVES):]: [b & 255 for b in x] for k, x in v.items()}


def reset_saves(files):
    """Before the game starts: the saves are exactly these files."""
    steps = [('clear', '', None)] + [('write', SAVES + n, b) for n, b in files.items()]
    for op, path, data in steps:
        v = B.js_async(IDB_JS, SAVES_DB, op, path, data)
        if v is not True:
            raise Failure('the saves could not be put in place: %s' % v)


def wait_saved(name, test, seconds, what):
    end = time.time() + seconds
    while time.time() < end:
        v = saved(name)
        if v is not None and test(v):
            return v
        time.sleep(0.2)
    raise Failure('%s: %s holds %s' % (what, name, saved(name)))


# ---- starting the game ------------------------------------------------------------------------------
def load_page(before_start=None):
    """Opens the page afresh; it asks for a press. before_start runs before that press."""
    B.get(URL)
    wait_js('return document.getElementById("note").innerText.includes("to start")', 20,
            'the page asking for a first press')
    # A hidden page gets no display refresh, so the game would never show a picture.
    wait_js('return document.visibilityState === "visible"', 5, 'the page shown')
    if before_start:
        before_start()


def start_game(k='space'):
    """The first press, which starts the game; it is not a game key, and is let go at once."""
    key_down(k)
    key_up(k)
    wait_js('return !!window.panacella', 30, 'the game running after the first press')


def skip_to_menu():
    # ESC skips the title sequence on the first tick the screen takes keys.
    press('Escape', screen('mainPageOnNewGame'), 'main page on NEW GAME', 20)


def open_bonus_page():
    move_cursor(MENU_X, 0, 1)
    press('Return', both(screen('bonusPage'), cursor(BONUS_X, 4)), 'bonus page on BACK')


def leave_bonus_page():
    press('Return', both(screen('mainPage'), cursor(MENU_X, 1)), 'main page on BONUS CONTENT')
    move_cursor(MENU_X, 1, 0)


def switch_option_on(item):
    open_bonus_page()
    move_cursor(BONUS_X, 4, item)
    press('Return', both(lambda p: ask('option %d' % item, p), cursor(BONUS_X, item)),
          'option %d on' % item)
    move_cursor(BONUS_X, item, 4)
    leave_bonus_page()


def choose_on_title(row, result, what):
    press_and_wait('Return', lambda p: not ask('cursor %d %d' % (MENU_X, row_y(row)), p),
                   result, what)


def start_mode(row, instructions, what):
    press('Return', both(screen('modePage'), cursor(MENU_X, 2)), 'mode page on BACK')
    move_cursor(MENU_X, 2, row)
    choose_on_title(row, screen(instructions), what)


def quit_to_aftermath_and_menu():
    press('Escape', both(screen('quitWindow'), lambda p: ask('cursor 130 127', p)),
          'quit window on NO')
    press('Up', both(screen('quitWindow'), lambda p: ask('cursor 130 142', p)),
          'YES in the quit window')
    press_and_wait('Return', lambda p: not ask('cursor 130 142', p), screen('aftermath'),
                   'Aftermath')
    wait_for(both(screen('aftermath'), screen('rowsSettled')), 20, 'Aftermath rows settled')
    press_and_wait('space', lambda p: '1' not in p, screen('mainPageOnNewGame'),
                   'title menu on NEW GAME')
