// Keeps the page's files in the browser, so that once loaded the drill also
// starts without a network, a reload included. The build writes the site's
// file list and a hash of those files in here: a new build is thus a new
// worker, which fills a cache of its own and drops the previous build's.
'use strict';

const files = '@SITE_FILES@'.split(' ');
// Two copies of the page in two folders of one server share the caches.
const prefix = 'souradnice ' + self.registration.scope + ' ';
const cacheName = prefix + '@SITE_VERSION@';

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Revalidated, so that the HTTP cache cannot hand back the previous
    // build's files under the new name. One missing file fails the install
    // and the previous build stays.
    await cache.addAll(files.map(file => new Request(file, { cache: 'no-cache' })));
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
