// Makes the pictures of the browser page again: on a tablet
// (docs/page-tablet-landscape.png and docs/page-tablet-portrait.png), the
// page with its on-screen keys, a point plotted by taps; and on a phone
// (docs/page-phone.png), the reading exercise with the sheet begun.
//
//   node scripts/page-pictures.mjs [SITE_DIR]
//
// SITE_DIR defaults to build-web/web/site (scripts/web --build-only makes it);
// needs playwright-core from tests/web (npm ci --prefix tests/web).
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launchChromium } from '../tests/web/static_server.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const site = resolve(process.argv[2] || join(root, 'build-web/web/site'));
const tablets = [
  ['page-tablet-landscape.png', { width: 1024, height: 768 }],
  ['page-tablet-portrait.png', { width: 768, height: 1024 }],
];

const server = await serve(site);
const browser = await launchChromium();
try {
  for (const [file, viewport] of tablets) {
    const context = await browser.newContext({ viewport, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    await page.goto(server.url + '?clock=10:45:30.00');
    await page.waitForFunction(() => window.souradnice && window.souradnice.waiting);
    for (const code of ['Digit1', 'Digit3', 'Enter', 'Minus', 'Digit5', 'Enter', 'KeyA',
                        'Digit2', 'Period', 'Digit5']) {
      await page.tap(`#keys [data-code="${code}"]`);
    }
    await page.waitForFunction(() => window.souradnice.waiting);
    await page.screenshot({ path: join(root, 'docs', file) });
    await context.close();
    console.log('written: docs/' + file);
  }
  // A phone held upright, at scale 2 (its picture twice the CSS pixels).
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true,
  });
  const page = await context.newPage();
  await page.goto(server.url + '?clock=10:45:30.00');
  await page.waitForFunction(() => window.souradnice && window.souradnice.waiting);
  await page.tap('#keys [data-code="Digit2"]');
  await page.waitForFunction(() => window.souradnice.waiting && !document.getElementById('sheet').hidden);
  await page.tap('#sheet input[name="Ax"]');
  for (const code of ['Minus', 'Digit3']) await page.tap(`#keys [data-code="${code}"]`);
  await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.screenshot({ path: join(root, 'docs', 'page-phone.png') });
  await context.close();
  console.log('written: docs/page-phone.png');
} finally {
  await browser.close();
  await server.close();
}
