"""Debian's headless Chromium as the web checks and the web benchmark start it, and the web
server that serves them the site's files as a static host would."""
import functools
import http.server
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# Content types a static host gives the site's files: a .wasm must be application/wasm for the
# browser to compile it as it streams in.
CONTENT_TYPES = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                 '.wasm': 'application/wasm', '.js': 'text/javascript'}


class Handler(http.server.SimpleHTTPRequestHandler):
    """The site's files with their content types, every load a cold one (cache), and pages of
    the caller's own (path: HTML bytes) served beside them."""
    extensions_map = CONTENT_TYPES
    cache = 'no-store'
    pages = {}

    def do_GET(self):
        page = self.pages.get(self.path)
        if page is None:
            return super().do_GET()
        self.send_response(200)
        self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def end_headers(self):
        self.send_header('Cache-Control', self.cache)
        super().end_headers()

    def log_message(self, *args):
        pass


def serve(directory, handler=Handler):
    """A web server on 127.0.0.1 serving directory, in a thread of its own; it and its origin."""
    s = http.server.ThreadingHTTPServer(('127.0.0.1', 0),
                                        functools.partial(handler, directory=directory))
    threading.Thread(target=s.serve_forever, daemon=True).start()
    return s, 'http://127.0.0.1:%d' % s.server_address[1]


def options(profile):
    """A new browser with its own profile folder, headless, asking nothing of the network:
    without these flags it tries to reach its maker's servers, which this machine refuses."""
    o = webdriver.ChromeOptions()
    o.binary_location = '/usr/lib/chromium/chromium'  # Debian's launcher script prints an error
    for a in ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
              '--disable-background-networking', '--disable-component-update', '--disable-sync',
              '--user-data-dir=' + profile, '--window-size=1000,800',
              '--screen-info={1600x1200}']:  # a screen larger than the window, for fullscreen
        o.add_argument(a)
    # No sandbox, for root and for a user alike: it opens only this project's own page, served on
    # 127.0.0.1. As root Chromium will not start with it; as a user it needs user namespaces,
    # which a chroot, and many containers and CI runners, refuse, and Chromium then exits at once.
    o.add_argument('--no-sandbox')
    return o


def start(o):
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=o)


def until(ask, seconds, every=0.02):
    """What ask() returns once it is true, asked every so often until the deadline; None if it
    never is."""
    end = time.time() + seconds
    while time.time() < end:
        v = ask()
        if v:
            return v
        time.sleep(every)
    return None


def poll(d, script, seconds, every=0.02):
    """What the script returns once it is true, until the deadline; None if it never is."""
    return until(lambda: d.execute_script(script), seconds, every)
