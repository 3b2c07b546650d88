// Keeps the page's files in the browser, so that once loaded the drill also
// starts without a network, a reload included. The build writes the site's
// files and the SHA-256 of each in here, and a version made of those: a new
// build is thus a new worker, which fills a cache of its own with exactly
// that build's files and drops the previous build's.
'use strict';

const hashes = {@SITE_HASHES@
};
// Two copies of the page in two folders of one server share the caches.
const prefix = 'souradnice ' + self.registration.scope + ' ';
const cacheName = prefix + '@SITE_VERSION@';

const teachersOnly = ['print.html'];

const hex = bytes => [...new Uint8Array(bytes)].map(b => b.toString(16).padStart(2, '0')).join('');

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    // Each file fetched anew (never from the HTTP cache) and checked against
    // this build's hash: a site copied over file by file is part old, part
    // new for a while, and such a set is never kept. The install fails, the
    // previous build stays, and the next load tries again.
    const fetched = await Promise.all(Object.entries(hashes).map(async ([file, hash]) => {
      const response = await fetch(new Request(file, { cache: 'no-cache' }));
      // The print view gives the answer key: a class server refuses it to
      // the pupils' page, which then keeps none.
      if (response.status === 403 && teachersOnly.includes(file)) return null;
      if (!response.ok) throw new Error(`${file}: HTTP ${response.status}`);
      const body = await response.clone().arrayBuffer();
      if (hex(await crypto.subtle.digest('SHA-256', body)) !== hash) {
        throw new Error(`${file} is not the file of this build`);
      }
      return [file, response];
    }));
    const cache = await caches.open(cacheName);
    try {
      await Promise.all(fetched.filter(Boolean).map(([file, response]) => cache.put(file, response)));
    } catch (error) {
      await caches.delete(cacheName);  // half a set is no set
      throw error;
    }
    // Taken over at once: the next load already gets the new build.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(prefix) && name !== cacheName) await caches.delete(name);
    }
    // The first load is kept too, not only the next one.
    await self.clients.claim();
  })());
});

// The class server's answers (api/, the teacher's pages) are never kept:
// they go to the network as if there were no worker, and fail there alone.
const passedOn = ['api/', 'ucitel'].map(path => new URL(path, self.registration.scope).pathname);

self.addEventListener('fetch', event => {
  if (event.request.method !== 'GET') return;
  if (passedOn.some(path => new URL(event.request.url).pathname.startsWith(path))) return;
  event.respondWith((async () => {
    // The folder is its index.html, and a query (?clock=...) is the same page.
    const url = new URL(event.request.url);
    if (url.pathname.endsWith('/')) url.pathname += 'index.html';
    url.search = '';
    const cache = await caches.open(cacheName);
    return (await cache.match(url.href)) || fetch(event.request);
  })());
});
