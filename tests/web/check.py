#!/usr/bin/python3
"""The web build's end-to-end checks: the page unpacked from the zip, served from a folder of a
local web server, played in one session of one browser engine (engines.py: Chromium, Firefox ESR
or WebKitGTK), as a player would (play.py): keys through the browser's own input, the picture
read back from the canvas, the sound's level measured in the page and at the output, the saves
in the browser's IndexedDB.

    check.py SITE REFERENCE SHOTS [OUT] [--engine chromium|firefox|webkit] [--list] [NAME...]

SITE is the unpacked zip, REFERENCE the Linux build's still title menu (640x480 RGB bytes, as
web_shots writes it), SHOTS the web_shots program that tells the harness's screens apart, OUT a
folder for the pictures of a failure and the browser's console. Each check says what it found;
the status is 1 if any failed.

Each check has a name and the state it starts from (CHECKS below, in the order they run; --list
prints them with the engines each runs in). The states are made by the steps in STATES: a check
whose state the one before it left is run at once, any other gets its state made first. So one
check runs alone, from a fresh browser, with its name; after tests/web/run.sh has run once, which
leaves SITE, REFERENCE and SHOTS in place, from the top folder:

    tests/web/check.py build-web/test-work/site build-web/test-work/menu.rgb build/web_shots \\
        --engine firefox reload

With no name, every check of the engine runs (Chromium when no engine is named)."""
import argparse
import base64
import json
import os
import subprocess
import sys
import tempfile
import time
import traceback

from selenium.webdriver.common.keys import Keys

import engines
import play
from play import (ELEVEN, FOLDER, MENU_X, NINE, QUIET, ache_with, ask, both, browser_urls, console,
                  cursor, drain_logs, Failure, keep, key_down, key_up, leave_bonus_page,
                  level, load_page, move_cursor, note, open_bonus_page, picture, press,
                  press_and_wait, quit_to_aftermath_and_menu, requests, reset_saves, row_y, saved,
                  screen, show_page, skip_to_menu, start_game, start_mode, state, switch_option_on,
                  wait_for, wait_js, wait_saved)

args = argparse.ArgumentParser(
    description=__doc__.split('\n\n')[0],
    usage='check.py SITE REFERENCE SHOTS [OUT] [--engine ENGINE] [NAME...] | check.py --list')
args.add_argument('--engine', choices=engines.NAMES, default='chromium')
args.add_argument('--list', action='store_true', help='list the checks and their states')
args.add_argument('paths', nargs='*', help='SITE REFERENCE SHOTS [OUT], then the checks\' names')
args = args.parse_intermixed_args()
play.ENGINE = args.engine
REFERENCE = SHOTS = None  # set by main()


# ---- the checks ---------------------------------------------------------------------------------------
# A state is what a check starts from: the game in some place, with some saves. Each is made by
# its step from the one it names first (None: any, a fresh browser included). A check that leaves
# the game elsewhere says where (None: somewhere else, unknown); SAME: where it found it.
ANY, SAME = None, 'same'
record_before = {}  # the record made in the state 'record': its bytes and the hint showing it


def make_title():
    """The game started afresh on its title sequence, its saves the QUIET achievements."""
    load_page(lambda: reset_saves({'ache.dat': ache_with(QUIET)}))
    start_game()


def make_record():
    """A FAITH HEALING chain held a second and let go: the record saved; back on the menu."""
    start_mode(1, 'fthInstructions', 'faith healing instructions')
    record_before['none'] = press('space', screen('hintBox'), 'instructions dismissed')
    key_down('space')
    try:
        wait_for(lambda p: not ask('sameClock', p, record_before['none']), 5,
                 'the chain clock running')
        time.sleep(1)
    finally:
        key_up('space')
    record_before['bytes'] = wait_saved('max.dat', lambda b: len(b) == 7, 10, 'the chain saved')
    record_before['ache'] = saved('ache.dat')
    record_before['shot'] = wait_for(screen('hintBox'), 10, 'the hint after the chain')
    quit_to_aftermath_and_menu()


STATES = {
    # name: (the state it is made from, its step)
    'title': (ANY, make_title),  # the title sequence playing, saves QUIET
    'menu': ('title', skip_to_menu),  # the title menu on NEW GAME, saves QUIET (or more)
    'record': ('menu', make_record),  # the menu, and a FAITH HEALING record saved in this browser
}
# A state that holds another's facts too.
IMPLIES = {'record': {'record', 'menu'}, 'menu': {'menu'}, 'title': {'title'}}

CHECKS = []  # (name, what it checks, state it starts from, state it leaves, engines, function)
ALL, CHROMIUM = engines.NAMES, ('chromium',)


def check(name, what, starts, leaves, engines_=ALL):
    def register(fn):
        CHECKS.append((name, what, starts, leaves, engines_, fn))
        return fn
    return register


def start_up_failure(inject, expected):
    """Loads the page with inject run before its scripts; the page says expected."""
    sid = play.B.d.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': inject})
    try:
        play.B.get(play.URL)
        wait_js('return document.getElementById("note").innerText.includes(%s)'
                % json.dumps(expected), 20, 'the page saying "%s"' % expected)
    finally:
        play.B.d.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument',
                          {'identifier': sid['identifier']})


@check('no-wasm', 'without WebAssembly the page says why it cannot start', ANY, None, CHROMIUM)
def no_wasm():
    start_up_failure('delete window.WebAssembly;', 'no WebAssembly')  # sound: faults.py


@check('load-failure', 'a game that fails to load is told in the page, never a blank canvas',
       ANY, None, CHROMIUM)
def load_failure():
    play.B.d.execute_cdp_cmd('Network.enable', {})
    play.B.d.execute_cdp_cmd('Network.setBlockedURLs', {'urls': ['*panacella.wasm']})
    try:
        load_page()
        play.B.keys([('down', Keys.SPACE), ('up', Keys.SPACE)])
        wait_js('return document.getElementById("note").innerText.includes("cannot start")', 20,
                'the page saying the game cannot start')
    finally:
        play.B.d.execute_cdp_cmd('Network.setBlockedURLs', {'urls': []})
    print('  the page says: %r' % note())


@check('page', 'the page: title, icon, the first press asked for and not taken by the game',
       ANY, 'title')
def page():
    load_page(lambda: reset_saves({'ache.dat': ache_with(QUIET)}))
    title = play.B.js('return document.title')
    icon = play.B.js('return document.querySelector("link[rel=icon]").href')
    if title != 'Panacella' or icon != play.URL + 'favicon.png':
        raise Failure('title %r, icon %r' % (title, icon))
    ok = play.B.js_async(
        'const done = arguments[0]; fetch("favicon.png").then(r => r.blob())'
        '.then(b => createImageBitmap(b)).then(i => done([i.width, i.height]), e => done(String(e)))')
    if ok != [32, 32]:
        raise Failure('favicon.png is no 32x32 picture: %s' % ok)
    # ENTER held as the first press: the game does not see it down.
    key_down('Return')
    wait_js('return !!window.panacella', 30, 'the game running after the first press')
    held = state()['keys']
    key_up('Return')
    if held:
        raise Failure('the game holds %s from the first press' % held)
    if note():
        raise Failure('the page still says %r' % note())


@check('music', 'the title music is heard, its level measured in the page and at the output',
       'title', SAME)
def music():
    end, heard = time.time() + 20, 0
    while time.time() < end and heard < 0.01:
        heard = max(heard, level(0.25))
    s = state()
    if heard < 0.01:
        raise Failure('level %.4f; sound %s' % (heard, s['audio']))
    # What the page sent, played by the browser into the sound server's sink.
    out = play.B.output_level(1)
    print('  title music: rms %.3f in the page, %.3f at the output; %s' % (heard, out, s['audio']))
    if out < 0.005:
        raise Failure('the output heard nothing: rms %.4f' % out)


@check('menu-pixels', 'the title menu is the Linux build\'s pixel for pixel, crisp at a whole '
       'scale', 'title', 'menu')
def menu_pixels():
    skip_to_menu()
    with open(REFERENCE, 'rb') as f:
        ref = f.read()
    best = None
    end = time.time() + 15
    while time.time() < end:
        if not ask('stillMenu', wait_for(screen('mainPageOnNewGame'), 5, 'main page')):
            continue
        rgb = base64.b64decode(play.B.js(
            'const d = document.getElementById("screen").getContext("2d")'
            '.getImageData(0, 0, 640, 480).data; let s = "";'
            'for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);'
            'return btoa(s);'))
        diff = [i // 3 for i in range(0, len(ref), 3) if rgb[i:i + 3] != ref[i:i + 3]]
        if not diff:
            best = []
            break
        if best is None or len(diff) < len(best):
            best = diff
    if best is None:
        raise Failure('the menu never stood still')
    if best:
        at = best[0]
        raise Failure('%d pixels differ, the first at (%d, %d): %s where Linux shows %s' % (
            len(best), at % 640, at // 640, rgb[3 * at:3 * at + 3].hex(), ref[3 * at:3 * at + 3].hex()))
    # Shown at the largest whole multiple of 320x240 that fits the window, centred,
    # never smoothed.
    box = play.B.js(
        'const r = document.getElementById("screen").getBoundingClientRect();'
        'return [r.left, r.top, r.width, r.height, innerWidth, innerHeight, devicePixelRatio,'
        ' getComputedStyle(document.getElementById("screen")).imageRendering]')
    left, top, w, h, iw, ih, dpr, rendering = box
    scale = min(iw * dpr // 320, ih * dpr // 240)
    if (w * dpr, h * dpr) != (320 * scale, 240 * scale) or rendering != 'pixelated' or \
            abs(left - (iw - w) / 2) > 1 or abs(top - (ih - h) / 2) > 1:
        raise Failure('the canvas shows at %s' % box)


def picture_scale():
    """The scale the canvas shows the 320x240 picture at, or 0 unless that is the largest whole
    one that fits the page and the canvas is centred."""
    left, top, w, h, iw, ih, dpr = play.B.js(
        'const r = document.getElementById("screen").getBoundingClientRect();'
        'return [r.left, r.top, r.width, r.height, innerWidth, innerHeight, devicePixelRatio]')
    scale = min(iw * dpr // 320, ih * dpr // 240)
    fits = (w * dpr, h * dpr) == (320 * scale, 240 * scale) and \
        abs(left - (iw - w) / 2) <= 1 and abs(top - (ih - h) / 2) <= 1
    return scale if fits else 0


def wait_scale(test, seconds, what):
    """Polls the picture's scale until test(scale) holds (the page places the canvas on the
    browser's resize, a moment after the window changed)."""
    end = time.time() + seconds
    while time.time() < end:
        scale = picture_scale()
        if test(scale):
            return scale
        time.sleep(0.02)
    raise Failure('%s: the picture at scale %d (0: not the largest that fits, or not centred)'
                  % (what, picture_scale()))


# The page fullscreen (the game's F11), or the browser's window at the screen's size (a browser
# that takes F11 for its own fullscreen, as WebKitGTK's MiniBrowser does).
FULLSCREEN_JS = ('(!!document.fullscreenElement || '
                 '(outerWidth === screen.width && outerHeight === screen.height))')


def f11_to(on, what):
    key_down('F11')
    try:
        wait_js('return %s%s' % ('' if on else '!', FULLSCREEN_JS), 10, what)
    finally:
        key_up('F11')


@check('fullscreen', 'F11 shows the game fullscreen (or the browser\'s own does) and back',
       'menu', SAME)
def fullscreen():
    windowed = wait_scale(lambda k: k > 0, 5, 'in the window')
    f11_to(True, 'the browser fullscreen after F11')
    wait_js('return outerWidth === screen.width && outerHeight === screen.height', 10,
            'the browser\'s window at the screen\'s size')
    # The screen (1600x1200) is larger than the window (1000x800): the picture grows.
    full = wait_scale(lambda k: k > windowed, 5, 'fullscreen, larger than in the window')
    wait_for(screen('mainPageOnNewGame'), 5, 'the menu in fullscreen')
    page_s = play.B.js('return !!document.fullscreenElement')
    print('  scale %d in the window, %d in %s' % (
        windowed, full, 'the page\'s fullscreen' if page_s else 'the browser\'s own fullscreen'))
    f11_to(False, 'the window after a second F11')
    wait_scale(lambda k: k == windowed, 5, 'back in the window, as before')
    wait_for(screen('mainPageOnNewGame'), 5, 'the menu in the window')


@check('fullscreen-exit', 'the browser\'s own way out of fullscreen is followed by the game',
       'menu', SAME)
def fullscreen_exit():
    windowed = wait_scale(lambda k: k > 0, 5, 'in the window')
    # Left by the browser itself (its Esc): the game follows, so that its next F11 enters again.
    f11_to(True, 'fullscreen')
    # Out once the page has heard of it (its own listener of the event was added first, so it has
    # told the game by the time this one runs) and the window is back: WebKitGTK clears
    # fullscreenElement before it sends the event, and may send it late under load.
    play.B.js('window.panacellaTestOut = false;'
              'document.addEventListener("fullscreenchange", () => {'
              ' if (!document.fullscreenElement) window.panacellaTestOut = true; });'
              'document.exitFullscreen();')
    wait_js('return window.panacellaTestOut && !' + FULLSCREEN_JS, 10,
            'the browser out of fullscreen')
    ticks = state()['ticks']  # the game takes the news on its next tick
    wait_js('return window.panacella.panacellaState().ticks >= %d' % (ticks + 2), 5,
            'two ticks of the game\'s')
    f11_to(True, 'fullscreen after the browser left it by itself')
    f11_to(False, 'the window again')
    wait_scale(lambda k: k == windowed, 5, 'back in the window, as before')
    wait_for(screen('mainPageOnNewGame'), 5, 'the menu in the window')


def auto_repeat_down():
    """The keydown a held key repeats with (event.repeat set), which WebDriver's keys never send."""
    play.B.d.execute_cdp_cmd('Input.dispatchKeyEvent', {
        'type': 'rawKeyDown', 'key': 'ArrowDown', 'code': 'ArrowDown',
        'windowsVirtualKeyCode': 40, 'nativeVirtualKeyCode': 40, 'autoRepeat': True})


@check('held-key', 'a held key acts once, its auto-repeats too; taps 5 ms apart are each taken',
       'menu', 'menu', CHROMIUM)
def held_key():
    key_down('Down')
    try:
        wait_for(cursor(MENU_X, 1), 5, 'cursor on row 1')
        for _ in range(5):
            auto_repeat_down()
        end = time.time() + 2
        while time.time() < end:
            if not ask('cursor %d %d' % (MENU_X, row_y(1)), picture()):
                raise Failure('the cursor moved on while DOWN was held')
    finally:
        key_up('Down')
    press('Up', cursor(MENU_X, 0), 'cursor back on NEW GAME')
    # Two taps of DOWN 5 ms apart, inside one tick: the cursor goes two rows.
    play.B.keys([('down', Keys.ARROW_DOWN), ('pause', 0.005), ('up', Keys.ARROW_DOWN),
                 ('pause', 0.005), ('down', Keys.ARROW_DOWN), ('pause', 0.005),
                 ('up', Keys.ARROW_DOWN)])
    wait_for(cursor(MENU_X, 2), 5, 'cursor two rows down after two taps')
    press('Up', cursor(MENU_X, 1), 'cursor on row 1')
    press('Up', cursor(MENU_X, 0), 'cursor on NEW GAME')


@check('homeopathy', 'HOMEOPATHY played from the title, an effect heard on a key; a fast '
       'succussion completes the first goal', 'menu', 'menu')
def homeopathy():
    switch_option_on(1)  # FAST SUCCUSSION
    start_mode(0, 'homInstructions', 'homeopathy instructions')
    # The goal's music starts only after the countdown: over the instructions and the quit
    # window the one sound is the effect a key plays.
    press('Escape', both(screen('quitWindow'), lambda p: ask('cursor 130 127', p)),
          'quit window on NO')
    silence = level(0.5)
    # Measured from just before the key goes down, in short windows: the mixer sends the
    # effect a tenth of a second ahead, often before the cursor is seen to move, and a long
    # window would dilute its 60 ms.
    key_down('Up')
    try:
        effect = level(0.5, since_last=True)
        wait_for(both(screen('quitWindow'), lambda p: ask('cursor 130 142', p)), 10,
                 'after Up: YES in the quit window')
    finally:
        key_up('Up')
    print('  silence %.4f, then the effect of UP %.4f' % (silence, effect))
    unheard = silence > 0.001 or effect < 0.01  # told once the mode is played through
    press('Down', both(screen('quitWindow'), lambda p: ask('cursor 130 127', p)),
          'NO in the quit window')
    press('Return', screen('homInstructions'), 'the instructions again')
    press('space', screen('countdown'), 'countdown')
    wait_for(screen('succussPrompt'), 10, 'the prompt after the countdown')
    press_and_wait('space', lambda p: ask('homeopathy', p) and not ask('succussPrompt', p),
                   screen('congratulations'), 'congratulations after the show')
    wait_saved('ache.dat', lambda b: len(b) == 30 and b[14] == 255, 10,
               'COMPLETED 10 C POTENCY saved')
    quit_to_aftermath_and_menu()
    if unheard:
        raise Failure('no effect heard on UP: %.4f after %.4f' % (effect, silence))


@check('faith-healing', 'FAITH HEALING played from the title: a chain held and let go is the '
       'record', 'menu', 'record', ('firefox', 'webkit'))
def faith_healing():
    make_record()


@check('focus-loss', 'FAITH HEALING: keys held when the page loses focus are let go; the record '
       'is saved', 'menu', 'record', CHROMIUM)
def focus_loss():
    start_mode(1, 'fthInstructions', 'faith healing instructions')
    record_before['none'] = press('space', screen('hintBox'), 'instructions dismissed')
    idle = record_before['none']
    key_down('space')
    try:
        wait_for(lambda p: not ask('sameClock', p, idle), 5, 'the chain clock running')
        time.sleep(1)
        if state()['keys'] != ['Space']:
            raise Failure('held: %s' % state()['keys'])
        # Away to another tab, the way headless Chromium takes the focus from a page: it loses
        # the focus (and shows no more) with space still down; then back.
        home = play.B.d.current_window_handle
        play.B.d.switch_to.new_window('tab')
        play.B.d.close()
        play.B.d.switch_to.window(home)
        show_page()
        rec = wait_saved('max.dat', lambda b: len(b) == 7, 10, 'the chain ended by the focus loss')
        if state()['keys']:
            raise Failure('still held after the focus went: %s' % state()['keys'])
    finally:
        key_up('space')
    record_before['bytes'] = rec
    record_before['ache'] = saved('ache.dat')
    record_before['shot'] = wait_for(screen('hintBox'), 10, 'the hint after the chain')
    quit_to_aftermath_and_menu()


@check('stall', 'a page stalled for 10 s, as a browser stalls a hidden tab, goes on without a '
       'burst of ticks', 'menu', SAME, CHROMIUM)
def stall():
    # Headless Chromium runs a tab behind another at full speed: the stall of a hidden tab is
    # had by a script of the page's own that keeps it busy for 10 s, while its clock runs on.
    # (Freezing the page stalls it too, but leaves it hidden for good, reloads included: no
    # picture after. Pausing it in the debugger can leave the driver waiting on it.)
    before = state()
    play.B.js('const end = performance.now() + 10000; while (performance.now() < end) {}')
    shown = state()
    time.sleep(1)  # the second after, counted
    after = state()
    print('  before %s\n  shown %s\n  a second later %s' % (before, shown, after))
    # A second of play, the asking's own time and the stall merged into a few ticks; a burst
    # would be 600 more.
    if after['ticks'] - before['ticks'] > 4 * 60:
        raise Failure('%d ticks over the stall and the second after'
                      % (after['ticks'] - before['ticks']))
    if not 30 <= after['ticks'] - shown['ticks'] <= 90:
        raise Failure('%d ticks in the second after' % (after['ticks'] - shown['ticks']))


@check('reload', 'after a reload: the record and the achievements are read back', 'record',
       None)
def reload():
    load_page()
    start_game()
    skip_to_menu()
    open_bonus_page()  # opens with ten unlocked: the saved ones read back
    leave_bonus_page()
    start_mode(1, 'fthInstructions', 'faith healing instructions')
    shot = press('space', screen('hintBox'), 'instructions dismissed')
    if 'shot' not in record_before:
        raise Failure('no record was made before the reload')
    if not ask('sameRecord', shot, record_before['shot']) or ask('sameRecord', shot,
                                                                   record_before['none']):
        keep('record-after-reload')
        raise Failure('the record shown is not the one saved (%s)' % record_before['bytes'])
    # All earned before the reload, COMPLETED 10 C POTENCY too when HOMEOPATHY was played.
    ache = saved('ache.dat')
    if not ache or ache != record_before['ache']:
        raise Failure('ache.dat after the reload: %s, before: %s' % (ache, record_before['ache']))


@check('first-start', 'achievements saved on the first start are read back after a reload', ANY,
       'menu')
def first_start():
    load_page(lambda: reset_saves({'ache.dat': ache_with(NINE)}))
    start_game()
    # LAUNCHED THE GAME makes ten, which earns the tenth's own: eleven saved.
    wait_saved('ache.dat', lambda b: b == ache_with(ELEVEN), 20, 'eleven unlocked')
    load_page()
    start_game()
    skip_to_menu()
    open_bonus_page()  # opens only with ten unlocked
    leave_bonus_page()


@check('exit', 'EXIT ends the game; the page says so and starts it again', 'menu', None)
def exit_():
    move_cursor(MENU_X, 0, 2)
    key_down('Return')
    key_up('Return')
    wait_js('return document.getElementById("note").innerText.includes("The game has ended")', 20,
            'the page saying the game ended')
    play.B.click('#note button')
    wait_js('return !!window.panacella', 30, 'the game running again')
    wait_for(screen('titleMenu'), 20, 'the title again')


@check('two-windows', 'two windows playing at once: each keeps what the other earned', ANY, None,
       CHROMIUM)
def two_windows():
    home = play.B.d.current_window_handle
    load_page(lambda: reset_saves({}))
    start_game()
    skip_to_menu()
    wait_saved('ache.dat', lambda b: len(b) == 30 and b[0] == 255, 10, 'LAUNCHED THE GAME saved')
    # A second window beside it earns WAS CLEVER WITH THE BONUS CONTENT MENU ITEM (the item
    # still locked); the first stays shown all the while, so it hears of that save only as
    # another tab's.
    play.B.d.switch_to.new_window('window')
    other = play.B.d.current_window_handle
    try:
        load_page()
        start_game()
        skip_to_menu()
        move_cursor(MENU_X, 0, 1)
        key_down('Return')
        key_up('Return')
        wait_saved('ache.dat', lambda b: len(b) == 30 and b[5] == 255, 10,
                   'the second window\'s achievement saved')
    finally:
        play.B.d.switch_to.window(home)
    if play.B.js('return document.visibilityState') != 'visible':
        raise Failure('the first window was hidden meanwhile')
    # The first, which read the file before the second saved, ends with QUIT THE GAME.
    move_cursor(MENU_X, 0, 2)
    key_down('Return')
    key_up('Return')
    wait_js('return document.getElementById("note").innerText.includes("The game has ended")', 20,
            'the first window\'s game ended')
    ache = saved('ache.dat')
    if not ache or ache[1] != 255 or ache[5] != 255:
        raise Failure('after both saved: %s' % ache)
    play.B.d.switch_to.window(other)
    play.B.d.close()
    play.B.d.switch_to.window(home)
    show_page()


@check('requests', 'the page requests nothing but its own files', ANY, SAME)
def requests_():
    drain_logs()
    outside = sorted({u for u in browser_urls if not u.startswith(play.URL) and
                      not u.startswith(('data:', 'blob:', 'about:', 'chrome'))})
    missing = sorted({p for p, code in requests if code >= 400})
    asked = sorted({p for p, _ in requests})
    print('  files served: %s%s' % (', '.join(asked), '' if play.ENGINE == 'chromium' else
                                      ' (what the browser asked of others: Chromium\'s log only)'))
    if outside or missing:
        raise Failure('outside the page\'s folder: %s; not found: %s' % (outside, missing))


def reach(want, now):
    """Makes the state want from the state now (None: unknown), by the steps of STATES."""
    if want is ANY or want in IMPLIES.get(now, ()):
        return now
    made_from, step = STATES[want]
    reach(made_from, now)
    print('  (making the state %r)' % want, flush=True)
    step()
    return want


def run(checks):
    """Runs the checks in order, each from its state; a failure of one leaves the others to run.
    Returns the results: (name, what, 'passed' or 'FAILED: why', seconds)."""
    results, now = [], None
    for name, what, starts, leaves, _, fn in checks:
        t = time.time()
        try:
            now = reach(starts, now)
            fn()
            now = now if leaves == SAME else leaves
            result = 'passed'
        except Exception as e:
            now = None
            result = 'FAILED: ' + (str(e) if isinstance(e, Failure) else traceback.format_exc())
        results.append((name, what, result, time.time() - t))
        print('%-15s %-62s %s (%.1f s)' % (name, what, result, time.time() - t), flush=True)
        drain_logs()
    return results


def main():
    global REFERENCE, SHOTS
    mine = [c for c in CHECKS if play.ENGINE in c[4]]
    if args.list:
        for name, what, starts, leaves, on, _ in CHECKS:
            print('%-15s from %-7s %s [%s]' % (name, starts or 'any', what, ' '.join(on)))
        return 0
    if len(args.paths) < 3:
        print('check.py SITE REFERENCE SHOTS [OUT] [--engine ENGINE] [NAME...]; --list')
        return 2
    play.SITE, REFERENCE, SHOTS = args.paths[:3]
    names = args.paths[3:]
    every = {c[0] for c in CHECKS}
    if names and names[0] not in every:
        play.OUT = names.pop(0)
    play.OUT = play.OUT or tempfile.mkdtemp(prefix='panacella-web-')
    unknown = [n for n in names if n not in {c[0] for c in mine}]
    if unknown:
        print('no such check for %s: %s (--list names them)' % (play.ENGINE, ' '.join(unknown)))
        return 2
    if names:
        mine = [c for n in names for c in mine if c[0] == n]
    os.makedirs(play.OUT, exist_ok=True)
    play.URL = play.serve(play.SITE) + FOLDER
    play.start_helper(SHOTS)
    work = tempfile.mkdtemp(prefix='panacella-%s-' % play.ENGINE)
    t0 = time.time()
    play.B = engines.start(play.ENGINE, work)
    print('%s started in %.1f s' % (play.ENGINE, time.time() - t0), flush=True)
    try:
        results = run(mine)
        drain_logs()
    finally:
        play.B.quit()
        play.stop()
        subprocess.run(['rm', '-rf', work])
    with open(os.path.join(play.OUT, 'console.log'), 'w') as f:
        f.write('\n'.join(console))
    failed = [r for r in results if r[2] != 'passed']
    print('web checks in %s: %d passed, %d failed (console in %s)' % (
        play.ENGINE, len(results) - len(failed), len(failed),
        os.path.join(play.OUT, 'console.log')))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
