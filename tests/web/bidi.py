"""A small WebDriver BiDi client, enough to drive Debian's Firefox ESR, which ships no geckodriver:
the browser is started with its remote agent on 127.0.0.1, and spoken to over one websocket
(python3-websocket) with the protocol's JSON commands. Only what the web checks use: navigating,
running a script, key and pointer actions, opening and closing tabs."""
import json
import os
import re
import subprocess
import threading
import time

import websocket


class BidiError(Exception):
    pass


def value(v):
    """A BiDi remote value as a Python one: primitives, arrays and plain objects."""
    t = v.get('type')
    if t in ('undefined', 'null'):
        return None
    if t in ('string', 'boolean'):
        return v['value']
    if t == 'number':  # NaN, -0, Infinity and -Infinity come as strings
        n = v['value']
        return float(n.replace('Infinity', 'inf')) if isinstance(n, str) else n
    if t == 'array':
        return [value(x) for x in v.get('value', [])]
    if t == 'object':
        return {k if isinstance(k, str) else value(k): value(x) for k, x in v.get('value', [])}
    return v  # a node, a window, a function: not read by the checks


def argument(a):
    """A Python value as a BiDi local value."""
    if a is None:
        return {'type': 'null'}
    if isinstance(a, bool):
        return {'type': 'boolean', 'value': a}
    if isinstance(a, (int, float)):
        return {'type': 'number', 'value': a}
    if isinstance(a, str):
        return {'type': 'string', 'value': a}
    if isinstance(a, (list, tuple)):
        return {'type': 'array', 'value': [argument(x) for x in a]}
    if isinstance(a, dict):
        return {'type': 'object', 'value': [[k, argument(x)] for k, x in a.items()]}
    raise TypeError(a)


class Firefox:
    """Firefox started with a profile of its own and its remote agent on a free port, in a window
    on the X display of the environment (headless it never gives the page the focus, and then
    refuses fullscreen), and one browsing context to drive."""

    def __init__(self, binary, profile, width, height, env=None, prefs=None):
        with open(os.path.join(profile, 'user.js'), 'w') as f:
            for k, v in (prefs or {}).items():
                f.write('user_pref(%s, %s);\n' % (json.dumps(k), json.dumps(v)))
        self.proc = subprocess.Popen(
            [binary, '--remote-debugging-port=0', '--no-remote', '--profile', profile,
             '--width', str(width), '--height', str(height), 'about:blank'],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
        url = None
        for line in self.proc.stderr:  # it says where its agent listens, first thing
            m = re.search(r'WebDriver BiDi listening on (ws://\S+)', line)
            if m:
                url = m.group(1)
                break
        if url is None:
            self.proc.kill()
            raise BidiError('Firefox ended at start-up (status %s)' % self.proc.wait())
        # Its later messages are read away, so that a full pipe never stops it.
        threading.Thread(target=lambda: [None for _ in self.proc.stderr], daemon=True).start()
        # No Origin header: the agent refuses a connection that says it comes from a page.
        self.ws = websocket.create_connection(url + '/session', timeout=60, suppress_origin=True)
        self.next_id = 0
        self.command('session.new', {'capabilities': {'alwaysMatch': {'acceptInsecureCerts': True}}})
        tree = self.command('browsingContext.getTree', {})
        self.context = tree['contexts'][0]['context']

    def command(self, method, params, timeout=60):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({'id': mine, 'method': method, 'params': params}))
        self.ws.settimeout(timeout)
        while True:
            m = json.loads(self.ws.recv())
            if m.get('id') == mine:  # events, asked for by no one, are passed over
                if m.get('type') == 'error' or 'error' in m:
                    raise BidiError('%s: %s: %s' % (method, m.get('error'), m.get('message')))
                return m['result']

    def get(self, url):
        self.command('browsingContext.navigate',
                     {'context': self.context, 'url': url, 'wait': 'complete'})

    def call(self, body, args, await_promise=False):
        """Runs body as a function's (arguments as a script of selenium's sees them) in the page,
        and returns what it returns."""
        r = self.command('script.callFunction', {
            'functionDeclaration': 'function() {%s\n}' % body,
            'arguments': [argument(a) for a in args], 'awaitPromise': await_promise,
            'target': {'context': self.context}, 'resultOwnership': 'none'})
        if r.get('type') == 'exception':
            raise BidiError('script: %s' % r['exceptionDetails'].get('text'))
        return value(r['result'])

    def actions(self, actions):
        self.command('input.performActions', {'context': self.context, 'actions': actions})

    def new_tab(self):
        return self.command('browsingContext.create', {'type': 'tab'})['context']

    def close_context(self, context):
        self.command('browsingContext.close', {'context': context})

    def activate(self, context):
        self.command('browsingContext.activate', {'context': context})

    def quit(self):
        try:
            self.command('session.end', {}, timeout=10)
        except Exception:
            pass
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
