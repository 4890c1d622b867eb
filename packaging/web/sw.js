// Panacella's service worker: keeps the page's own files, so that after one visit the game starts
// and plays offline. scripts/web.sh writes the build's name and its files in below: a new zip is
// a new sw.js, which the browser installs at the next visit, and which drops the old copy.
// While the network answers, the files come from it (so no player is held on an old build); the
// copy is for when it does not.
'use strict';
const BUILD = '@BUILD@';
const FILES = '@FILES@'.split(' ');
const CACHE = 'panacella-' + BUILD;

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE)
    .then((c) => c.addAll(['./'].concat(FILES).map((f) => new Request(f, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('panacella-') && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  const r = e.request;
  if (r.method !== 'GET' || !r.url.startsWith(self.registration.scope)) return;
  e.respondWith(fetch(r).catch((err) => caches.open(CACHE)
    .then((c) => c.match(r, { ignoreSearch: true }))
    .then((hit) => hit || Promise.reject(err))));
});
