#!/usr/bin/python3
"""The web build's figures, measured in headless Chromium: the wasm's size (and gzipped), the first
frame after a cold load, passes and frames a second on the title menu, and the whole browser's
processor time idle on the title menu beside that of a reference page that repaints a 640x480
canvas on every display frame, the two browsers running at the same time.

    bench/web.py SITE [REPS] [IDLE_SECONDS]       SITE: the unpacked test build, whose probes it
                                                  reads (build-web/site-probes, scripts/web.sh
                                                  --probes)
"""
import gzip
import os
import shutil
import statistics
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import chromium  # noqa: E402  (the web checks' own way of starting the browser)

SITE = sys.argv[1]
REPS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
IDLE = float(sys.argv[3]) if len(sys.argv) > 3 else 10

# The reference: a canvas the game's size, a new picture put on it every display frame.
REFERENCE = b'''<!doctype html><html><head><meta charset="utf-8"><title>reference</title>
<style>html,body{margin:0;background:#ebdb9e}canvas{image-rendering:pixelated;width:640px}</style>
</head><body><canvas id="c" width="640" height="480"></canvas><script>
const x = document.getElementById('c').getContext('2d', {alpha: false});
const im = x.createImageData(640, 480);
let n = 0;
function frame() {
  const d = im.data;
  for (let i = 0; i < d.length; i += 4) { d[i] = (i >> 2) + n & 255; d[i + 1] = n & 255; d[i + 2] = 90; d[i + 3] = 255; }
  x.putImageData(im, 0, 0);
  n++;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>'''


class Handler(chromium.Handler):
    pages = {'/reference.html': REFERENCE}


server, ORIGIN = chromium.serve(SITE, Handler)
ORIGIN += '/'


def browser():
    profile = tempfile.mkdtemp(prefix='panacella-bench-')
    return chromium.start(chromium.options(profile)), profile


def wait_js(d, script, seconds=30):
    v = chromium.poll(d, script, seconds, every=0.01)  # fine-grained: it times the first frame
    if not v:
        raise SystemExit('bench: never came: ' + script)
    return v


def start(d):
    """Loads the page cold and starts the game at once: ms from navigation to the page's readiness,
    and to the game's first frame."""
    d.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
    d.get(ORIGIN + 'index.html')
    wait_js(d, 'return document.getElementById("note").innerText.includes("to start")')
    ready = d.execute_script('return performance.now()')
    ActionChains(d).key_down(Keys.SPACE).key_up(Keys.SPACE).perform()
    first = wait_js(d, 'return window.panacella && window.panacella.panacellaState().firstFrame')
    return ready, first


def cpu_ticks(profile):
    """Processor time of every process of the browser with this profile, in clock ticks, by the
    process's kind (browser, renderer, gpu-process, utility:AudioService, ...)."""
    kinds = {}
    for p in os.listdir('/proc'):
        if not p.isdigit():
            continue
        try:
            with open('/proc/%s/cmdline' % p, 'rb') as f:
                # Chromium rewrites its processes' command lines as one line of words.
                words = f.read().replace(b'\0', b' ').split()
            if ('--user-data-dir=' + profile).encode() not in words:
                continue
            kind = 'browser'
            for w in words:
                if w.startswith(b'--type='):
                    kind = w[7:].decode()
                elif w.startswith(b'--utility-sub-type='):
                    kind += ':' + w.decode().rsplit('.', 1)[-1]
            with open('/proc/%s/stat' % p) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            kinds[kind] = kinds.get(kind, 0) + int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return kinds


wasm = os.path.join(SITE, 'panacella.wasm')
with open(wasm, 'rb') as f:
    size = len(f.read())
    f.seek(0)
    zipped = len(gzip.compress(f.read(), 9))
print('panacella.wasm: %d bytes (%.0f KB), %d gzipped (%.0f KB)' % (size, size / 1024, zipped,
                                                                    zipped / 1024))
print('load average: %s' % open('/proc/loadavg').read().split()[:3])

firsts, readies = [], []
for _ in range(REPS):
    d, profile = browser()
    ready, first = start(d)
    readies.append(ready)
    firsts.append(first)
    d.quit()
    shutil.rmtree(profile, ignore_errors=True)
print('cold load, navigation to the page ready: median %.0f ms (%s)' % (
    statistics.median(readies), ', '.join('%.0f' % r for r in readies)))
print('cold load, navigation to the first frame (the start press sent when the page is ready): '
      'median %.0f ms (%s)' % (statistics.median(firsts), ', '.join('%.0f' % f for f in firsts)))

# Idle on the title menu, beside the reference page.
game, gprof = browser()
ref, rprof = browser()
start(game)
ActionChains(game).key_down(Keys.ESCAPE).key_up(Keys.ESCAPE).perform()  # to the menu
ref.get(ORIGIN + 'reference.html')
time.sleep(3)  # the menu faded in; the reference painting
s0 = game.execute_script('return window.panacella.panacellaState()')
g0, r0, t0 = cpu_ticks(gprof), cpu_ticks(rprof), time.time()
time.sleep(IDLE)
g1, r1, t1 = cpu_ticks(gprof), cpu_ticks(rprof), time.time()
s1 = game.execute_script('return window.panacella.panacellaState()')
hz = os.sysconf('SC_CLK_TCK')


def share(a, b, kind=None):
    """Per cent of a core between two readings, of one kind of process or of all."""
    kinds = [kind] if kind else b.keys()
    return 100.0 * sum(b[k] - a.get(k, 0) for k in kinds) / hz / (t1 - t0)


gcpu, rcpu = share(g0, g1), share(r0, r1)
print('idle on the title menu, %.0f s: the game\'s browser %.1f%% of a core, the reference\'s '
      '%.1f%%: %.2fx' % (t1 - t0, gcpu, rcpu, gcpu / rcpu if rcpu else float('inf')))
for name, a, b in (('the game\'s', g0, g1), ('the reference\'s', r0, r1)):
    print('  %s by process: %s' % (name, ', '.join(
        '%s %.1f%%' % (k, share(a, b, k)) for k in sorted(b) if share(a, b, k) >= 0.05)))
print('on the title menu: %.0f passes/s, %.1f frames/s painted, audio %s' % (
    (s1['passes'] - s0['passes']) / (t1 - t0), (s1['frames'] - s0['frames']) / (t1 - t0),
    s1['audio']))
game.quit()
ref.quit()
shutil.rmtree(gprof, ignore_errors=True)
shutil.rmtree(rprof, ignore_errors=True)
server.shutdown()
