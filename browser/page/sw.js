// Keeps the page working offline once it has loaded: every file of the
// site is kept in a cache, and a request the network cannot answer is
// answered from it. The build fills in the file list and a version that
// changes with the files, so a new build replaces the old cache.

const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = `velmo-${VERSION}`;

self.addEventListener('install', (event) => {
  // The page has just loaded these files: take them from the browser's
  // own cache rather than downloading them again.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'force-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('velmo-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The network first, so a new build shows at once; the cache when offline.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).catch(async () => {
    const cached = await caches.match(event.request, { ignoreSearch: true });
    if (cached) return cached;
    throw new Error(`offline, and ${event.request.url} is not kept`);
  }));
});
