#!/usr/bin/python3
"""Key latency of the web game in headless Chromium, beside a trivial page in the same run: the
time from a key event to the canvas changed by it (the menu cursor moving), and to the first
display frame that shows the change.

    bench/weblatency.py SITE [SITE...] [--presses N]

Each SITE is an unpacked web zip (build-web/site, or another build's to compare). The trivial
page repaints its canvas at the first display frame after each key, as a page that draws in
requestAnimationFrame does: the least a frame-paced page can take.

Keys go in through CDP (Input.dispatchKeyEvent), Down and Up in turn on the main menu, at
irregular moments so that they fall evenly over the game's tick. A script run before the page's
own notes, on the page's clock, each key event as the page receives it, each picture put on a
canvas (putImageData, with a checksum of the region the cursor moves in) and each display frame;
a picture put during a frame's callbacks is shown in that frame, one put after them in the next.
"""
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import chromium  # noqa: E402

args = sys.argv[1:]
PRESSES = 60
if '--presses' in args:
    i = args.index('--presses')
    PRESSES = int(args[i + 1])
    del args[i:i + 2]
SITES = args

TRIVIAL = b'''<!doctype html><html><head><meta charset="utf-8"><title>trivial</title></head>
<body style="margin:0"><canvas id="screen" width="640" height="480"></canvas><script>
const x = document.getElementById('screen').getContext('2d', {alpha: false});
const im = x.createImageData(640, 480);
let n = 0;
function paint() {
  const d = im.data, v = (n & 1) ? 235 : 56;
  for (let i = 0; i < d.length; i += 4) { d[i] = d[i + 1] = d[i + 2] = v; d[i + 3] = 255; }
  x.putImageData(im, 0, 0);
}
paint();
addEventListener('keydown', () => { n++; requestAnimationFrame(paint); });
window.trivialReady = true;
</script></body></html>'''

# Run before the page's scripts. The menu cursor of the 640x480 canvas stands at x 150..210,
# y 220..300 on the two first rows: the checksum covers them.
PROBE = '''
window.lat = {keys: [], puts: [], frames: []};
addEventListener('keydown', (e) => { if (!e.repeat) lat.keys.push(performance.now()); }, true);
let frame = 0, inFrame = false;
const after = new MessageChannel();
after.port1.onmessage = () => { inFrame = false; };
function tick(ts) {
  frame = performance.now();
  lat.frames.push(frame);
  inFrame = true;
  after.port2.postMessage(0);  // a task: it runs once this frame is drawn
  requestAnimationFrame(tick);
}
requestAnimationFrame(tick);
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function(im) {
  put.apply(this, arguments);
  let sum = 0;
  const d = im.data, w = im.width;
  for (let y = 220; y < 300 && y < im.height; y++)
    for (let x = 150; x < 210; x++) sum = (sum * 31 + d[(y * w + x) * 4]) | 0;
  lat.puts.push([performance.now(), sum, inFrame ? frame : 0]);
};
'''


class Handler(chromium.Handler):
    pages = {'/trivial.html': TRIVIAL}


def serve(directory):
    s, origin = chromium.serve(directory, Handler)
    return s, origin + '/'


def key(d, name, code, vk):
    for t in ('rawKeyDown', 'keyUp'):
        d.execute_cdp_cmd('Input.dispatchKeyEvent', {'type': t, 'key': name, 'code': code,
                                                     'windowsVirtualKeyCode': vk})
        if t == 'rawKeyDown':
            time.sleep(0.03)


def measure(d):
    """Presses Down and Up in turn; the latencies to the changed canvas and to the frame that
    shows it, in ms, and the presses whose change never came."""
    rnd = random.Random(7)
    d.execute_script('lat.keys = []; lat.puts = []; lat.frames = [];')
    for i in range(PRESSES):
        if i % 2 == 0:
            key(d, 'ArrowDown', 'ArrowDown', 40)
        else:
            key(d, 'ArrowUp', 'ArrowUp', 38)
        time.sleep(0.15 + rnd.random() * 0.1)
    time.sleep(0.3)
    lat = d.execute_script('return lat')
    puts, frames = lat['puts'], lat['frames']
    to_canvas, to_frame, missed = [], [], 0
    for k in lat['keys']:
        before = [p for p in puts if p[0] < k]
        base = before[-1][1] if before else None
        change = next((p for p in puts if p[0] >= k and p[1] != base), None)
        if not change or change[0] - k > 500:
            missed += 1
            continue
        to_canvas.append(change[0] - k)
        shown = change[2] or next((f for f in frames if f > change[0]), None)
        if shown:
            to_frame.append(max(shown, change[0]) - k)
    return to_canvas, to_frame, missed


def figures(xs):
    if not xs:
        return 'none'
    xs = sorted(xs)
    p90 = xs[min(len(xs) - 1, int(0.9 * len(xs)))]
    return 'median %.1f ms, p90 %.1f ms' % (statistics.median(xs), p90)


def report(what, to_canvas, to_frame, missed):
    print('%s: %d presses%s' % (what, len(to_canvas), ', %d never seen' % missed if missed else ''))
    print('  key to the changed canvas: %s' % figures(to_canvas))
    print('  key to the frame that shows it: %s' % figures(to_frame))


def browser():
    profile = tempfile.mkdtemp(prefix='panacella-latency-')
    o = chromium.options(profile)
    o.add_argument('--autoplay-policy=no-user-gesture-required')
    d = chromium.start(o)
    d.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': PROBE})
    return d, profile


print('load average: %s' % open('/proc/loadavg').read().split()[:3])
runs = [('trivial page', None)] + [(s, s) for s in SITES]
for what, site in runs:
    server, origin = serve(site or tempfile.gettempdir())
    d, profile = browser()
    try:
        if site is None:
            d.get(origin + 'trivial.html')
            chromium.poll(d, 'return window.trivialReady', 10)
        else:
            d.get(origin + 'index.html')
            if not chromium.poll(d, 'return document.getElementById("note").innerText'
                                 '.includes("to start")', 20):
                raise SystemExit('latency: the page never asked for a press')
            ActionChains(d).key_down(Keys.SPACE).key_up(Keys.SPACE).perform()
            chromium.poll(d, 'return !!window.panacella', 30)
            time.sleep(1)
            ActionChains(d).key_down(Keys.ESCAPE).key_up(Keys.ESCAPE).perform()
            time.sleep(3)  # the menu faded in, its notices gone
        report(what, *measure(d))
    finally:
        d.quit()
        shutil.rmtree(profile, ignore_errors=True)
        server.shutdown()
