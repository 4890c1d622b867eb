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
import json
import shutil
import sys
import tempfile
import time
import traceback

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import chromium
import engines
import play
from play import MENU_X, QUIET, Failure, ache_with, ask

SITE, SHOTS = sys.argv[1:3]
ONLY = sys.argv[3:]
FOLDER = '/games/panacella/'
INSECURE_HOST = 'panacella.test'  # an address that is not this machine's: no secure context

# Achievement slots. SEED leaves out LAUNCHED THE GAME (0), FIGURED OUT THE MENU SYSTEM (3) and the
# tenth's own (7): starting the game earns 0 and with it 7, a cursor move on the menu earns 3.
SEED = [1, 2, 4, 5, 6, 8, 9, 10, 11]
STARTED = SEED + [0, 7]
MOVED = STARTED + [3]
RECORD = [0, 0, 0, 0, 0, 12, 34]  # 12 min 34 s, as max.dat holds it


def slots_of(ache):
    return sorted(i for i, b in enumerate(ache or []) if b)


# ---- the web server --------------------------------------------------------------------------------
class Handler(play.Handler):
    folder = FOLDER


ORIGIN = play.serve(SITE, Handler)
PORT = play.server.server_address[1]
play.start_helper(SHOTS)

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
class Browser(engines.Driver):
    """A Chromium of the check's own, played through play.py's helpers (play.B)."""

    def __init__(self, *args):
        self.profile = tempfile.mkdtemp(prefix='panacella-faults-')
        o = chromium.options(self.profile)
        for a in args:
            o.add_argument(a)
        o.add_argument('--autoplay-policy=no-user-gesture-required')
        self.d = chromium.start(o)
        self.scripts = []
        play.B = self

    def close(self):
        try:
            self.d.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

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
        return play.wait_js(script, seconds, what)

    # The saves: written on a page of the site's origin before the game's page is opened.
    def seed(self, files, origin=ORIGIN):
        self.d.get(origin + FOLDER + 'favicon.png')
        play.reset_saves(files)

    def saves(self):
        return play.all_saved()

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

    def wait_for(self, test, seconds, what):
        return play.wait_for(test, seconds, what)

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
        return play.note()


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
    # LAUNCHED THE GAME (0) is this start's own; the tenth slot's own (7) comes at a recount,
    # which may fall before the late reading or after it, so it is not waited for here.
    got = b.wait_saves(lambda s: set(SEED + [0]) <= set(slots_of(s.get('ache.dat'))), 20,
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


def open_refused(b, throws, why):
    """refused() with every indexedDB.open refused (throws: 'true' or 'false') until lifted."""
    def fault():
        b.before_page(OPEN_FAILS % (-1, throws))
        return lambda: b.js('window.idbFaults = 0')
    refused(b, fault, why)


@check('open-always-throws')
def _(b):
    """indexedDB.open always throws: the notice, play goes on, the next save tries again."""
    open_refused(b, 'true', 'open throws')


@check('open-always-errors')
def _(b):
    """indexedDB.open always ends in an error event: as when it throws."""
    open_refused(b, 'false', 'open errors')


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
    play.stop()
sys.exit(status)
