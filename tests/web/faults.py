#!/usr/bin/python3
"""The web game under a browser's faults: its saves in an IndexedDB that fails, is full, is
cleared while it plays or is not there at all; its sound without Web Audio, without an
AudioWorklet, with a context that throws or never runs; the number pad's Enter; a start-up that
really fails. Each check starts a browser of its own on a fresh profile, puts its fault in place
(a script run before the page's own through Page.addScriptToEvaluateOnNewDocument, or CDP's
Storage calls), plays, and reads the saves back from IndexedDB after.

    faults.py SITE SHOTS [CHECK...]

SITE is the unpacked test build's zip, SHOTS the web_shots program that tells the harness's
screens apart; CHECK names the checks to run (all when none is given; --list lists them). The
status is 1 if any failed."""
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import chromium

SITE, SHOTS = sys.argv[1:3]
ONLY = sys.argv[3:]
FOLDER = '/games/panacella/'
SAVES = '/panacella/'    # the game's folder: the saves' database and the paths in it
INSECURE_HOST = 'panacella.test'  # an address that is not this machine's: no secure context

# Achievement slots. SEED leaves out LAUNCHED THE GAME (0), FIGURED OUT THE MENU SYSTEM (3) and the
# tenth's own (7): starting the game earns 0 and with it 7, a cursor move on the menu earns 3.
SEED = [1, 2, 4, 5, 6, 8, 9, 10, 11]
STARTED = SEED + [0, 7]
MOVED = STARTED + [3]
QUIET = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21]  # nothing to earn on the way to the menu
RECORD = [0, 0, 0, 0, 0, 12, 34]  # 12 min 34 s, as max.dat holds it
MENU_X = 90


def ache_with(slots):
    return [255 if i in slots else 0 for i in range(30)]


def slots_of(ache):
    return sorted(i for i, b in enumerate(ache or []) if b)


class Failure(Exception):
    pass


# ---- the web server ----------------------------------------------------------------------------------
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = chromium.CONTENT_TYPES

    def translate_path(self, path):
        bare = path.split('?', 1)[0].split('#', 1)[0]
        if not bare.startswith(FOLDER):
            return os.path.join(SITE, '.no-such-file')
        return super().translate_path('/' + bare[len(FOLDER):])

    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0),
                                         functools.partial(Handler, directory=SITE))
threading.Thread(target=server.serve_forever, daemon=True).start()
PORT = server.server_address[1]
ORIGIN = 'http://127.0.0.1:%d' % PORT

helper = subprocess.Popen([SHOTS, 'ask'], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)


def ask(question, picture):
    helper.stdin.write('%s %s\n' % (question, picture))
    helper.stdin.flush()
    answer = helper.stdout.readline().strip()
    if answer not in ('0', '1'):
        raise Failure('web_shots cannot answer %s: %r' % (question, answer))
    return answer == '1'


# The canvas as the harness's Shot (as check.py reads it).
PICTURE_JS = '''
const c = document.getElementById('screen');
if (!c || c.width !== 640 || c.height !== 480) return null;
const d = c.getContext('2d').getImageData(0, 0, 640, 480).data;
const shades = [[56, 56, 40], [134, 117, 89], [182, 166, 109], [235, 219, 158]];
const out = [];
for (let y = 0; y < 240; y++)
  for (let x = 0; x < 320; x++) {
    const i = (2 * y * 640 + 2 * x) * 4;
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

# The saves' database as the page keeps it (IDBFS's layout): one store of entries keyed by path,
# each {timestamp, mode, contents}. A fault script that replaces indexedDB.open keeps the real one
# as window.realOpen, for the check's own readings.
IDB_JS = '''
const done = arguments[arguments.length - 1];
const [op, files] = arguments;
const open = window.realOpen || IDBFactory.prototype.open;
const req = open.call(indexedDB, '/panacella', 21);
// A reading never makes the database: one that is not there holds nothing.
req.onupgradeneeded = () => {
  if (op === 'read') return req.transaction.abort();
  const s = req.result.createObjectStore('FILE_DATA');
  s.createIndex('timestamp', 'timestamp', {unique: false});
};
req.onerror = () => done(op === 'read' && req.error && req.error.name === 'AbortError'
                         ? {} : 'error: ' + req.error);
req.onsuccess = () => {
  const db = req.result, t = db.transaction(['FILE_DATA'], op === 'read' ? 'readonly' : 'readwrite');
  const s = t.objectStore('FILE_DATA'), got = {};
  if (op === 'read') {
    s.openCursor().onsuccess = (e) => {
      const c = e.target.result;
      if (!c) return;
      got[c.key] = Array.from(c.value.contents);
      c.continue();
    };
  } else {
    s.clear();
    for (const [path, bytes] of Object.entries(files))
      s.put({timestamp: new Date(), mode: 33206, contents: new Uint8Array(bytes)}, path);
  }
  t.oncomplete = () => { db.close(); done(got); };
  t.onabort = () => { db.close(); done('error: ' + t.error); };
};
'''

# ---- the faults, each a script run before the page's own ----------------------------------------------
# IndexedDB's open failing, as a browser's failing storage does: by throwing, or by an error event.
# window.idbFaults is how many more opens fail (-1: all); a check may change it as it plays.
OPEN_FAILS = '''
window.realOpen = IDBFactory.prototype.open;
window.idbFaults = %d;
IDBFactory.prototype.open = function() {
  if (window.idbFaults === 0) return window.realOpen.apply(this, arguments);
  if (window.idbFaults > 0) window.idbFaults--;
  if (%s) throw new DOMException('refused by the check', 'UnknownError');
  const req = {result: undefined, error: new DOMException('refused by the check', 'UnknownError')};
  setTimeout(() => {
    const e = new Event('error', {cancelable: true});
    if (req.onerror) req.onerror(e);
  }, 0);
  return req;
};
'''
# A full quota: a write's transaction aborted at its commit, as the browser aborts one that does
# not fit (QuotaExceededError). Chromium's Storage.overrideQuotaForOrigin shows the quota but does
# not hold IndexedDB's writes to it (measured: 100 KB written under a quota of 0 bytes), so the
# refusal is the script's. window.quotaFull lifts it.
QUOTA_FULL = '''
window.quotaFull = true;
(() => {
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function() {
    const r = put.apply(this, arguments);
    if (window.quotaFull) {
      const tx = this.transaction;
      setTimeout(() => { try { tx.abort(); } catch (e) {} }, 0);
    }
    return r;
  };
})();
'''
NO_INDEXEDDB = '''
try { delete window.indexedDB; } catch (e) {}
if (window.indexedDB) Object.defineProperty(window, 'indexedDB', {value: undefined});
'''
NO_WEB_AUDIO = 'delete window.AudioContext; delete window.webkitAudioContext;'
CONTEXT_THROWS = '''
window.AudioContext = function() { throw new DOMException('refused by the check', 'NotSupportedError'); };
'''
# A context that stays suspended for good, as Firefox's does with no sound output at all.
CONTEXT_NEVER_RUNS = '''
(() => {
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(o) { super(o); Real.prototype.suspend.call(this); }
    resume() { return new Promise(() => {}); }
  };
})();
'''
NO_INSTANTIATE = '''
WebAssembly.instantiateStreaming = undefined;
WebAssembly.instantiate = () => Promise.reject(new TypeError('refused by the check'));
'''


# ---- one browser for each check --------------------------------------------------------------------
class Browser:
    def __init__(self, *args):
        self.profile = tempfile.mkdtemp(prefix='panacella-faults-')
        o = chromium.options(self.profile)
        for a in args:
            o.add_argument(a)
        o.add_argument('--autoplay-policy=no-user-gesture-required')
        self.d = chromium.start(o)
        self.scripts = []

    def close(self):
        try:
            self.d.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def cdp(self, cmd, params=None):
        return self.d.execute_cdp_cmd(cmd, params or {})

    def before_page(self, source):
        self.scripts.append(self.cdp('Page.addScriptToEvaluateOnNewDocument',
                                     {'source': source})['identifier'])

    def no_faults(self):
        for s in self.scripts:
            self.cdp('Page.removeScriptToEvaluateOnNewDocument', {'identifier': s})
        self.scripts = []

    def wait_js(self, script, seconds, what):
        v = chromium.poll(self.d, script, seconds)
        if not v:
            raise Failure('never came: ' + what)
        return v

    # The saves: written on a page of the site's origin before the game's page is opened.
    def seed(self, files, origin=ORIGIN):
        self.d.get(origin + FOLDER + 'favicon.png')
        v = self.d.execute_async_script(IDB_JS, 'write',
                                        {SAVES + n: b for n, b in files.items()})
        if not isinstance(v, dict):
            raise Failure('the saves could not be put in place: %s' % v)

    def saves(self):
        v = self.d.execute_async_script(IDB_JS, 'read', {})
        if not isinstance(v, dict):
            raise Failure('the saves could not be read back: %s' % v)
        return {k[len(SAVES):]: [b & 255 for b in x] for k, x in v.items()}

    def wait_saves(self, test, seconds, what):
        end, got = time.time() + seconds, None
        while time.time() < end:
            got = self.saves()
            if test(got):
                return got
            time.sleep(0.2)
        raise Failure('%s: the store holds %s' % (what, {k: slots_of(v) if k == 'ache.dat' else v
                                                         for k, v in (got or {}).items()}))

    def start(self, origin=ORIGIN):
        self.d.get(origin + FOLDER)
        self.wait_js('return document.getElementById("note").innerText.includes("to start")', 20,
                     'the page asking for a first press')
        ActionChains(self.d).key_down(Keys.SPACE).key_up(Keys.SPACE).perform()
        self.wait_js('return !!window.panacella', 30, 'the game running after the first press')

    def picture(self):
        return self.js(PICTURE_JS)

    def wait_for(self, test, seconds, what):
        end = time.time() + seconds
        while time.time() < end:
            p = self.picture()
            if p and test(p):
                return p
            time.sleep(0.03)
        raise Failure('never seen: ' + what)

    def press(self, k, test, what, seconds=10):
        """Holds k until test shows, then lets it go: never pressed twice."""
        ActionChains(self.d).key_down(k).perform()
        try:
            return self.wait_for(test, seconds, what)
        finally:
            ActionChains(self.d).key_up(k).perform()

    def to_menu(self):
        self.press(Keys.ESCAPE, lambda p: ask('mainPageOnNewGame', p), 'the main page', 20)

    def cursor_down(self):
        """Down on the main page: the cursor on BONUS CONTENT, and the game not frozen."""
        self.press(Keys.ARROW_DOWN, lambda p: ask('cursor %d %d' % (MENU_X, 135), p),
                   'the cursor on the second row')

    def notices(self):
        return self.js('const n = document.getElementById("notices");'
                       'return n && !n.hidden ? n.innerText : ""')

    def note(self):
        return self.js('const n = document.getElementById("note"); return n.hidden ? "" : n.innerText')


checks = []


def check(name):
    def add(fn):
        checks.append((name, fn))
        return fn
    return add


# ---- the saves ------------------------------------------------------------------------------------------
@check('first-open-fails')
def _(b):
    """The first indexedDB.open fails, later ones work: the saves not read at start are merged at
    the first save, none lost."""
    b.seed({'ache.dat': ache_with(SEED), 'max.dat': RECORD})
    b.before_page(OPEN_FAILS % (1, 'true'))
    b.start()
    b.to_menu()
    got = b.wait_saves(lambda s: set(STARTED) <= set(slots_of(s.get('ache.dat'))), 20,
                       'the stored achievements and those of this start')
    if got.get('max.dat') != RECORD:
        raise Failure('max.dat became %s' % got.get('max.dat'))


def refused(b, fault, why):
    """The save refused by fault (put in place before the page, lifted by the returned call):
    NOTHING COULD BE SAVED once, play goes on, and the next save, the fault lifted, stores
    everything: the saves held before and all the game earned."""
    b.seed({'ache.dat': ache_with(SEED), 'max.dat': RECORD})
    lift = fault()
    b.start()
    b.wait_for(lambda p: ask('saveNotice', p), 20, 'NOTHING COULD BE SAVED (%s)' % why)
    b.to_menu()
    if b.saves().get('ache.dat') != ache_with(SEED):
        raise Failure('the store changed: %s' % slots_of(b.saves().get('ache.dat')))
    lift()
    b.cursor_down()  # earns FIGURED OUT THE MENU SYSTEM: a save
    b.wait_saves(lambda s: slots_of(s.get('ache.dat')) == sorted(MOVED) and
                 s.get('max.dat') == RECORD, 20, 'everything stored at the next save')


@check('open-always-throws')
def _(b):
    """indexedDB.open always throws: the notice, play goes on, the next save tries again."""
    def fault():
        b.before_page(OPEN_FAILS % (-1, 'true'))
        return lambda: b.js('window.idbFaults = 0')
    refused(b, fault, 'open throws')


@check('open-always-errors')
def _(b):
    """indexedDB.open always ends in an error event: as when it throws."""
    def fault():
        b.before_page(OPEN_FAILS % (-1, 'false'))
        return lambda: b.js('window.idbFaults = 0')
    refused(b, fault, 'open errors')


@check('quota-full')
def _(b):
    """The origin's quota full: the notice, play goes on, the next save tries again."""
    def fault():
        b.before_page(QUOTA_FULL)
        return lambda: b.js('window.quotaFull = false')
    refused(b, fault, 'quota full')


@check('cleared-mid-run')
def _(b):
    """The site's data cleared while the game runs: no freeze, and the next save makes the store
    again with everything the game holds."""
    b.seed({'ache.dat': ache_with(SEED), 'max.dat': RECORD})
    b.start()
    b.to_menu()
    b.wait_saves(lambda s: slots_of(s.get('ache.dat')) == sorted(STARTED), 20,
                 'the start\'s achievements stored')
    b.cdp('Storage.clearDataForOrigin', {'origin': ORIGIN, 'storageTypes': 'all'})
    if b.saves():
        raise Failure('the store was not cleared: %s' % b.saves())
    b.cursor_down()
    b.wait_saves(lambda s: slots_of(s.get('ache.dat')) == sorted(MOVED) and
                 s.get('max.dat') == RECORD, 20, 'everything stored again')
    # Still playing: the cursor goes back up, the clock runs.
    ticks = b.js('return window.panacella.panacellaState().ticks')
    b.press(Keys.ARROW_UP, lambda p: ask('mainPageOnNewGame', p), 'the cursor back on NEW GAME')
    b.wait_js('return window.panacella.panacellaState().ticks > %d' % (ticks + 30), 5,
              'the clock running')


@check('no-indexeddb')
def _(b):
    """No IndexedDB at all: the game starts and plays, and the page says in one line that
    nothing is saved."""
    b.seed({'ache.dat': ache_with(SEED)})
    b.before_page(NO_INDEXEDDB)
    b.start()
    b.wait_js('const n = document.getElementById("notices");'
              'return n && !n.hidden && n.innerText.includes("no IndexedDB")', 10,
              'the page saying there is no IndexedDB')
    line = b.notices()
    b.to_menu()
    b.cursor_down()
    if '\n' in line.strip():
        raise Failure('more than one line: %r' % line)
    print('  the page says: %r' % line)
    b.no_faults()
    b.d.get(ORIGIN + FOLDER + 'favicon.png')
    if b.saves().get('ache.dat') != ache_with(SEED):
        raise Failure('the store changed: %s' % b.saves())


# ---- the sound ------------------------------------------------------------------------------------------
def silent(b, expected):
    """The game starts and plays, and the page says why it is silent, in one line."""
    b.start()
    b.wait_js('const n = document.getElementById("notices");'
              'return n && !n.hidden && n.innerText.includes(%s)' % json.dumps(expected), 10,
              'the page saying "%s"' % expected)
    b.to_menu()
    b.cursor_down()
    line = b.notices().strip()
    if '\n' in line or b.note():
        raise Failure('the page says %r over %r' % (b.note(), line))
    print('  the page says: %r' % line)


@check('no-web-audio')
def _(b):
    b.before_page(NO_WEB_AUDIO)
    silent(b, 'no Web Audio')


@check('context-throws')
def _(b):
    b.before_page(CONTEXT_THROWS)
    silent(b, 'would not open its sound output')


@check('context-never-runs')
def _(b):
    b.before_page(CONTEXT_NEVER_RUNS)
    silent(b, 'has not started its sound output')


@check('insecure-address')
def _(b):
    """A plain-http address that is not this machine's: no AudioWorklet."""
    origin = 'http://%s:%d' % (INSECURE_HOST, PORT)
    b.d.get(origin + FOLDER + 'favicon.png')
    if b.js('return window.isSecureContext'):
        raise Failure('%s is a secure context: the fault is not in place' % origin)
    b.d.get(origin + FOLDER)
    b.wait_js('return document.getElementById("note").innerText.includes("to start")', 20,
              'the page asking for a first press')
    ActionChains(b.d).key_down(Keys.SPACE).key_up(Keys.SPACE).perform()
    b.wait_js('return !!window.panacella', 30, 'the game running after the first press')
    b.wait_js('const n = document.getElementById("notices");'
              'return n && !n.hidden && n.innerText.includes("https")', 10,
              'the page saying why there is no sound')
    b.to_menu()
    print('  the page says: %r' % b.notices().strip())


@check('start-up-failure-in-own-words')
def _(b):
    """A failure that really stops the game is told in the page's words, not the build tool's."""
    b.before_page(NO_INSTANTIATE)
    b.d.get(ORIGIN + FOLDER)
    b.wait_js('return document.getElementById("note").innerText.includes("to start")', 20,
              'the page asking for a first press')
    ActionChains(b.d).key_down(Keys.SPACE).key_up(Keys.SPACE).perform()
    b.wait_js('return /cannot start|stopped|ended/.test(document.getElementById("note").innerText)',
              20, 'the page saying the game could not start')
    time.sleep(0.5)  # whatever else the runtime says after comes in too
    said = b.note()
    print('  the page says: %r' % said)
    if 'ASSERTIONS' in said or 'Build with' in said or 'Aborted(' in said:
        raise Failure('a build tool\'s words: %r' % said)


# ---- the keys -------------------------------------------------------------------------------------------
@check('keypad-enter')
def _(b):
    """The number pad's Enter chooses, as Enter does."""
    b.seed({'ache.dat': ache_with(QUIET)})
    b.start()
    b.to_menu()
    key = {'code': 'NumpadEnter', 'key': 'Enter', 'windowsVirtualKeyCode': 13, 'location': 3}
    b.cdp('Input.dispatchKeyEvent', dict(key, type='keyDown', text='\r'))
    try:
        b.wait_for(lambda p: ask('modePage', p), 10, 'the mode page after keypad Enter')
    finally:
        b.cdp('Input.dispatchKeyEvent', dict(key, type='keyUp'))


def main():
    if ONLY == ['--list']:
        print('\n'.join(n for n, _ in checks))
        return 0
    unknown = set(ONLY) - {n for n, _ in checks}
    if unknown:
        print('faults.py: no such check: %s' % ', '.join(sorted(unknown)))
        return 2
    failed = 0
    for name, fn in checks:
        if ONLY and name not in ONLY:
            continue
        # The insecure address reached by name, over plain http (no upgrade tried first).
        args = ['--host-resolver-rules=MAP %s 127.0.0.1' % INSECURE_HOST,
                '--disable-features=HttpsUpgrades,HttpsFirstBalancedModeAutoEnable']
        t = time.time()
        b = Browser(*args)
        try:
            fn(b)
            result = 'passed'
        except Exception as e:  # one check's failure leaves the others to run
            result = 'FAILED: ' + (str(e) if isinstance(e, Failure) else traceback.format_exc())
            failed += 1
        finally:
            b.close()
        print('%-32s %s (%.1f s)' % (name, result, time.time() - t), flush=True)
    print('fault checks: %d failed' % failed)
    return 1 if failed else 0


try:
    status = main()
finally:
    server.shutdown()
    helper.stdin.close()
    helper.wait()
sys.exit(status)
