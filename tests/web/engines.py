"""The three browser engines the web checks play the page in, behind one small interface: Debian's
Chromium (selenium and chromedriver, headless), Firefox ESR (WebDriver BiDi, bidi.py, in a window
on a private Xvfb) and WebKitGTK (selenium and WebKitWebDriver driving its MiniBrowser, on the
same Xvfb). Each gets a private sound server, a PulseAudio with one null sink, so that what it
plays reaches an output that can be recorded (Firefox's sound never starts without an output).

    engine = engines.start('firefox', work_dir)
    engine.get(url); engine.js(body, *args); engine.js_async(body, *args)
    engine.keys([('down', k), ('pause', seconds), ('up', k)]); engine.click(css)
    engine.output_level(seconds); engine.quit()

js runs body as a function's (its arguments as selenium gives them); js_async also passes a
callback last, whose argument is the result. Keys are WebDriver's key values (selenium's Keys)."""
import array
import glob
import math
import os
import subprocess
import time

from selenium.webdriver.common.action_chains import ActionChains

import bidi
import chromium

NAMES = ('chromium', 'firefox', 'webkit')
WINDOW = (1000, 800)  # the browser's window, inside a larger screen: fullscreen grows the picture
SCREEN = (1600, 1200)
RATE = 44100


class SoundServer:
    """A PulseAudio of our own with one null sink, which plays in real time: its monitor records
    what a listener of the machine would hear."""

    def __init__(self, work):
        self.dir = os.path.join(work, 'pulse')
        os.makedirs(self.dir, mode=0o700)
        self.socket = os.path.join(self.dir, 'native')
        self.env = {'PULSE_SERVER': 'unix:' + self.socket, 'PULSE_SINK': 'web'}
        env = dict(os.environ, HOME=self.dir, XDG_RUNTIME_DIR=self.dir)
        env.pop('DISPLAY', None)  # it would start an X11 bell module and a D-Bus for nothing
        self.log = open(os.path.join(work, 'pulse.log'), 'w')
        self.proc = subprocess.Popen(
            ['pulseaudio', '-n', '--daemonize=no', '--exit-idle-time=-1', '--disallow-exit',
             '--use-pid-file=no', '--log-target=stderr',
             '--load=module-native-protocol-unix socket=%s auth-anonymous=1' % self.socket,
             '--load=module-null-sink sink_name=web rate=%d channels=2' % RATE],
            stdout=self.log, stderr=self.log, env=env)
        end = time.time() + 20
        while time.time() < end:
            if subprocess.run(['pactl', 'info'], env=dict(os.environ, **self.env),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise RuntimeError('the sound server did not start (see %s)' % self.log.name)

    def level(self, seconds):
        """The RMS level (0..1) of what the sink played over the next seconds."""
        raw = subprocess.run(
            ['timeout', str(seconds), 'parec', '-d', 'web.monitor', '--raw', '--format=s16le',
             '--rate=%d' % RATE, '--channels=2', '--latency-msec=20'],
            env=dict(os.environ, **self.env), stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL).stdout
        s = array.array('h', raw[:len(raw) // 2 * 2])
        return math.sqrt(sum(x * x for x in s) / len(s)) / 32768 if s else 0.0

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.log.close()


class Display:
    """A private X server for the browsers that need a window (Xvfb, screen larger than the
    browser's window)."""

    def __init__(self, work):
        r, w = os.pipe()
        self.log = open(os.path.join(work, 'xvfb.log'), 'w')
        self.proc = subprocess.Popen(
            ['Xvfb', '-displayfd', str(w), '-screen', '0', '%dx%dx24' % SCREEN, '-nolisten',
             'tcp'], pass_fds=[w], stdout=self.log, stderr=self.log)
        os.close(w)
        with os.fdopen(r) as f:
            n = f.readline().strip()
        if not n:
            raise RuntimeError('Xvfb did not start (see %s)' % self.log.name)
        self.name = ':' + n
        # A window manager, as a desktop has: a browser's fullscreen asks it for the whole screen.
        self.wm = subprocess.Popen(['openbox', '--sm-disable'], stdout=self.log, stderr=self.log,
                                   env=dict(os.environ, DISPLAY=self.name))
        end = time.time() + 10
        while subprocess.run(['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True,
                             env=dict(os.environ, DISPLAY=self.name)).stdout.find('window id') < 0:
            if time.time() > end or self.wm.poll() is not None:
                self.stop()
                raise RuntimeError('the window manager did not start (see %s)' % self.log.name)
            time.sleep(0.05)

    def stop(self):
        for p in (self.wm, self.proc):
            p.terminate()
            p.wait()
        self.log.close()


class Engine:
    name = ''

    def __init__(self, work):
        self.work = work
        self.sound = SoundServer(work)
        self.display = None
        try:
            self.launch()
        except BaseException:  # nothing of ours left running when the browser cannot start
            Engine.quit(self)
            raise

    def output_level(self, seconds):
        return self.sound.level(seconds)

    def env(self):
        e = dict(os.environ, **self.sound.env)
        if self.display:
            e['DISPLAY'] = self.display.name
        return e

    def quit(self):
        self.sound.stop()
        if self.display:
            self.display.stop()


class Driver:
    """A browser driven by selenium (its driver self.d), behind the engines' interface: Chromium
    and WebKitGTK here, and the Chromium that faults.py and touch.py start themselves."""

    def get(self, url):
        self.d.get(url)

    def js(self, body, *args):
        return self.d.execute_script(body, *args)

    def js_async(self, body, *args):
        return self.d.execute_async_script(body, *args)

    def keys(self, steps):
        a = ActionChains(self.d)
        for what, v in steps:
            if what == 'down':
                a.key_down(v)
            elif what == 'up':
                a.key_up(v)
            else:
                a.pause(v)
        a.perform()

    def click(self, css):
        self.d.find_element('css selector', css).click()


class Selenium(Driver, Engine):
    """What Chromium and WebKitGTK share: both driven by selenium."""

    def quit(self):
        try:
            self.d.quit()
        finally:
            super().quit()


class Chromium(Selenium):
    name = 'chromium'

    def launch(self):
        work = self.work
        o = chromium.options(os.path.join(work, 'profile'))
        o.set_capability('goog:loggingPrefs', {'browser': 'ALL', 'performance': 'ALL'})
        # chromedriver starts the browser with its own environment: the sound server's address
        # is passed through it.
        os.environ.update(self.sound.env)
        self.d = chromium.start(o)


class WebKit(Selenium):
    name = 'webkit'

    def launch(self):
        work = self.work
        from selenium import webdriver
        self.display = Display(work)
        o = webdriver.WebKitGTKOptions()
        o.binary_location = sorted(glob.glob('/usr/lib/*/webkit*gtk-*/MiniBrowser'))[0]
        o.add_argument('--automation')
        os.environ.update(self.env())  # WebKitWebDriver starts MiniBrowser with its own
        try:  # selenium 4.10 and later (Debian 13) take the driver as a service
            from selenium.webdriver.webkitgtk.service import Service
            self.d = webdriver.WebKitGTK(service=Service('/usr/bin/WebKitWebDriver'), options=o)
        except TypeError:  # Debian 12's 4.8 as a path
            self.d = webdriver.WebKitGTK(executable_path='/usr/bin/WebKitWebDriver', options=o)
        self.d.set_window_size(*WINDOW)


class Firefox(Engine):
    name = 'firefox'
    # Quicker to run: no fullscreen warning or transition, nothing asked of the network
    # (the remote agent's own settings already turn most of that off).
    PREFS = {'full-screen-api.warning.timeout': 0, 'full-screen-api.transition-duration.enter':
             '0 0', 'full-screen-api.transition-duration.leave': '0 0',
             'browser.shell.checkDefaultBrowser': False, 'app.update.enabled': False,
             'datareporting.policy.dataSubmissionEnabled': False, 'toolkit.telemetry.enabled': False,
             'browser.safebrowsing.malware.enabled': False,
             'browser.safebrowsing.phishing.enabled': False, 'network.captive-portal-service.enabled':
             False, 'network.connectivity-service.enabled': False}

    def launch(self):
        work = self.work
        self.display = Display(work)
        profile = os.path.join(work, 'profile')
        os.makedirs(profile)
        self.b = bidi.Firefox('/usr/bin/firefox-esr', profile, WINDOW[0], WINDOW[1],
                              env=dict(self.env(), HOME=work), prefs=self.PREFS)
        # A click of the X server's into its blank page, as a player's first click: nothing else
        # gives its window the focus, not even the window manager, and Firefox refuses fullscreen
        # to a page that has none. The pages loaded after keep it.
        try:
            subprocess.run(['xdotool', 'mousemove', str(WINDOW[0] // 2), str(WINDOW[1] // 2),
                            'click', '1'], env=self.env(), check=True)
            end = time.time() + 10
            while not self.js('return document.hasFocus()'):
                if time.time() > end:
                    raise RuntimeError('Firefox never took the focus')
                time.sleep(0.05)
        except BaseException:
            self.b.quit()
            raise

    def get(self, url):
        self.b.get(url)

    def js(self, body, *args):
        return self.b.call(body, args)

    def js_async(self, body, *args):
        return self.b.call('const args = Array.from(arguments); return new Promise(done => '
                           '(function() {%s\n}).apply(null, args.concat([done])));' % body,
                           args, await_promise=True)

    def keys(self, steps):
        acts = []
        for what, v in steps:
            if what == 'pause':
                acts.append({'type': 'pause', 'duration': round(v * 1000)})
            else:
                acts.append({'type': 'keyDown' if what == 'down' else 'keyUp', 'value': v})
        self.b.actions([{'type': 'key', 'id': 'keyboard', 'actions': acts}])

    def click(self, css):
        x, y = self.js('const r = document.querySelector(arguments[0]).getBoundingClientRect();'
                       'return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]',
                       css)
        self.b.actions([{'type': 'pointer', 'id': 'mouse', 'parameters': {'pointerType': 'mouse'},
                         'actions': [{'type': 'pointerMove', 'x': x, 'y': y, 'origin': 'viewport'},
                                     {'type': 'pointerDown', 'button': 0},
                                     {'type': 'pointerUp', 'button': 0}]}])

    def quit(self):
        try:
            self.b.quit()
        finally:
            super().quit()


def start(name, work):
    return {'chromium': Chromium, 'firefox': Firefox, 'webkit': WebKit}[name](work)
