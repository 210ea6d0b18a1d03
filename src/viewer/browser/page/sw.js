// Keeps the page working offline once it has loaded: every file of the
// site is kept in a cache, and a request the network cannot answer is
// answered from it. The build fills in each file with the SHA-256 of its
// contents, and a version made from them, so a new build replaces the old
// copy, whole.

const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = `velmo-${VERSION}`;

function hex(bytes) {
  return Array.from(new Uint8Array(bytes), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function isListed(response, sha256) {
  return response.ok && hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer())) === sha256;
}

// Every file as this version lists it: from the browser's cache when the
// page has just loaded it, else from the server (the cache may hold an
// older one). Kept only if all are: a server half-way through publishing a
// build fails the install, and the old copy stays until the next visit
// tries again.
async function keepCopy() {
  const responses = await Promise.all(Object.entries(FILES).map(async ([file, sha256]) => {
    const cached = await fetch(file, { cache: 'force-cache' }).catch(() => null);
    if (cached && (await isListed(cached, sha256))) return [file, cached];
    const fresh = await fetch(file, { cache: 'no-cache' });
    if (!(await isListed(fresh, sha256))) throw new Error(`${file} is not the one of version ${VERSION}`);
    return [file, fresh];
  }));
  await caches.delete(CACHE);  // what an install that failed half-way left
  const cache = await caches.open(CACHE);
  try {
    await Promise.all(responses.map(([file, response]) => cache.put(file, response)));
  } catch (error) {
    await caches.delete(CACHE);
    throw error;
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepCopy().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('velmo-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The network first, so a new build shows at once; this version's copy
// when offline.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).catch(async (error) => {
    const kept = await (await caches.open(CACHE)).match(event.request, { ignoreSearch: true });
    if (kept) return kept;
    throw error;
  }));
});
