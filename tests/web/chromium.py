"""Debian's headless Chromium as the web checks and the web benchmark start it, and what a web
server must say of the site's files for it."""
import http.server
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# Content types a static host gives the site's files: a .wasm must be application/wasm for the
# browser to compile it as it streams in.
CONTENT_TYPES = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                 '.wasm': 'application/wasm', '.js': 'text/javascript'}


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


def poll(d, script, seconds, every=0.02):
    """What the script returns once it is true, asked every so often until the deadline; None
    if it never is."""
    end = time.time() + seconds
    while time.time() < end:
        v = d.execute_script(script)
        if v:
            return v
        time.sleep(every)
    return None
