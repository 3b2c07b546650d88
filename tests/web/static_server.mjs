// A tiny static file server on a free loopback port, for the browser test and
// the start-up measurement. Serves one folder; nothing else is reachable.
// With compress, it sends gzip to a browser that takes it, as a web server
// set up for the page would.
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { after, before } from 'node:test';
import { gzipSync } from 'node:zlib';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
};

export async function serve(root, { compress = false } = {}) {
  const served = [];  // the paths asked for, in order
  let online = true;
  const server = createServer(async (request, response) => {
    // Switched off: as if the network were gone.
    if (!online) {
      request.socket.destroy();
      return;
    }
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    served.push(path);
    const file = join(root, path.endsWith('/') ? join(path, 'index.html') : path);
    if (!file.startsWith(normalize(root) + sep) && file !== normalize(root)) {
      response.writeHead(403).end();
      return;
    }
    try {
      let body = await readFile(file);
      const headers = {
        'Content-Type': types[extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      };
      if (compress && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
        body = gzipSync(body, { level: 9 });
        headers['Content-Encoding'] = 'gzip';
        headers.Vary = 'Accept-Encoding';
      }
      response.writeHead(200, headers);
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    port,
    served,
    set online(on) {
      online = on;
      if (!on) server.closeAllConnections();
    },
    // Gone at once, kept-alive connections too: as a school without a network.
    close: () => new Promise(r => { server.close(r); server.closeAllConnections(); }),
  };
}

// Chromium as found on PATH, started the way this machine allows: no
// network, no GPU, no background services.
export async function chromiumOptions(extraArgs = []) {
  const { execFileSync } = await import('node:child_process');
  const executablePath = process.env.CHROMIUM ||
      execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
          .toString().trim();
  return {
    executablePath,
    headless: true,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', ...extraArgs],
  };
}

export async function launchChromium(extraArgs = []) {
  const { chromium } = await import('playwright-core');
  return chromium.launch(await chromiumOptions(extraArgs));
}

// What a test file of the page needs throughout: the site served, one
// browser (Chromium unless launch says otherwise) and a scratch folder, made
// before its first test and gone after its last.
export function chromiumSuite(site, scratchPrefix, launch = launchChromium) {
  const suite = { server: null, browser: null, scratch: mkdtempSync(join(tmpdir(), scratchPrefix)) };
  before(async () => {
    suite.server = await serve(site);
    suite.browser = await launch();
  });
  after(async () => {
    await suite.browser?.close();
    await suite.server?.close();
    rmSync(suite.scratch, { recursive: true, force: true });
  });
  return suite;
}
