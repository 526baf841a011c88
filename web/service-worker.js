// Keeps the page's files (the page, the program, the face) so that the page starts without the
// network after one visit. Each build's worker has its own cache: the build's digest below is
// written by scripts/pack-web.py, so a new build is a new worker, which the browser finds at the
// next visit; it takes the new files and drops the old ones.
'use strict';
const build = 'BUILD-DIGEST';
const cacheName = 'kavrin-' + build;
const pageFiles = ['./', 'index.html', 'page.js', 'kavrin.js', 'kavrin.wasm', 'ipag.ttf', 'manifest.webmanifest',
  'kavrin.svg', 'kavrin-256.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(pageFiles.map((name) => new Request(name, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('kavrin-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's own files come from the cache (the page whatever its query); any other file of the
// site (a replay's script and sheets) from the network, kept for a visit without one.
const pageUrls = new Set(pageFiles.map((name) => new URL(name, self.location.href).href));

async function answer(request) {
  const cache = await caches.open(cacheName);
  const url = new URL(request.url);
  if (request.mode === 'navigate' || pageUrls.has(url.origin + url.pathname)) {
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
  }
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(request, response.clone());
    return response;
  } catch (error) {
    const earlier = await cache.match(request);
    if (earlier) return earlier;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(answer(request));
});
