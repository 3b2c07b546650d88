// One way to drive the page in each of the three browser engines a school
// has: Chromium (playwright-core over CDP), Firefox ESR (puppeteer-core over
// WebDriver BiDi, the firefox-esr binary itself, headless) and WebKit
// (WebKitWebDriver driving WebKitGTK's MiniBrowser under Xvfb, through
// selenium-webdriver). A test asks for a page and uses only what is here, so
// the same checks run in every engine.
//
// Keys are given as WebDriver key values: a character, or one of the
// private-use characters in `key` below (the main Enter is U+E006).
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createServer } from 'node:net';
import { launchChromium } from './static_server.mjs';

export const engines = ['chromium', 'firefox', 'webkit'];

export const key = {
  Backspace: '\uE003', Enter: '\uE006', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A',
  Pause: '\uE00B', Escape: '\uE00C', Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013',
  ArrowRight: '\uE014', ArrowDown: '\uE015', Insert: '\uE016', Delete: '\uE017', Tab: '\uE004',
  F10: '\uE03A',
};
const keyName = Object.fromEntries(Object.entries(key).map(([name, value]) => [value, name]));

// Counts every key and tap the page was given (in the capture phase, so
// that nothing the page stops hides one), for the waits below: a driver may
// return before the page has had the event.
function countInputs() {
  if (window.inputsSeen) return;
  window.inputsSeen = { keys: 0, taps: 0, errors: [] };
  addEventListener('keydown', e => {
    if (!['Shift', 'Control', 'Alt'].includes(e.key)) window.inputsSeen.keys++;
  }, true);
  addEventListener('pointerup', () => window.inputsSeen.taps++, true);
  addEventListener('error', e => window.inputsSeen.errors.push(String(e.message)));
}

// What every engine's page offers.
class Page {
  // Presses each chord (a key value, or an array: modifiers, then the key) and
  // waits until the page has had them all and the program sleeps or has ended.
  async type(chords) {
    const seen = await this.evaluate(() => window.inputsSeen.keys);
    for (const chord of chords) await this.press([].concat(chord));
    const count = chords.length;
    await this.waitFor(n => window.inputsSeen.keys >= n &&
        (window.souradnice.waiting || !window.souradnice.running), seen + count);
  }

  // Taps each selector's element with a finger, waits as type does.
  async taps(selectors) {
    const seen = await this.evaluate(() => window.inputsSeen.taps);
    for (const selector of selectors) await this.tap(selector);
    await this.waitFor(n => window.inputsSeen.taps >= n &&
        (window.souradnice.waiting || !window.souradnice.running), seen + selectors.length);
  }

  // Opens url and waits until the page has started (its drill sleeping for
  // a key, or the page showing that it ended).
  async open(url) {
    await this.goto(url);
    await this.settle();
  }

  async reload() {
    await this.goto(await this.evaluate(() => location.href));
    await this.settle();
  }

  async settle() {
    await this.waitFor(() => window.souradnice !== undefined &&
        (window.souradnice.waiting || document.getElementById('ended').classList.contains('shown')));
    await this.evaluate(countInputs);
    // Two animation frames: a picture taken straight after the first frame
    // can still be blank.
    await this.evaluate(() => new Promise(resolve =>
        requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));
  }

  // Uncaught errors of the page, as far as the engine lets a test see them.
  async errors() {
    return [...this.seenErrors, ...await this.evaluate(() => window.inputsSeen?.errors ?? [])];
  }
}

// ---- Chromium ----------------------------------------------------------------

class ChromiumPage extends Page {
  static async create(browser, { width, height, scale = 1, touch = false }) {
    const context = await browser.newContext({
      viewport: { width, height }, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch,
    });
    const page = new ChromiumPage();
    page.context = context;
    page.page = await context.newPage();
    page.seenErrors = [];
    page.page.on('pageerror', e => page.seenErrors.push(e.message));
    return page;
  }
  goto(url) { return this.page.goto(url); }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  async waitFor(fn, arg, timeout = 15000) { await this.page.waitForFunction(fn, arg, { timeout }); }
  async press(chord) {
    const name = value => keyName[value] ?? value;
    for (const m of chord.slice(0, -1)) await this.page.keyboard.down(name(m));
    await this.page.keyboard.press(name(chord.at(-1)));
    for (const m of chord.slice(0, -1).reverse()) await this.page.keyboard.up(name(m));
  }
  tap(selector) { return this.page.tap(selector); }
  click(selector) { return this.page.click(selector); }
  async fill(selector, text) { await this.page.fill(selector, text); }
  async screenshot() { return Buffer.from(await this.page.screenshot()); }
  close() { return this.context.close(); }
}

// ---- Firefox -------------------------------------------------------------------

// Firefox takes no touch emulation from the driver; these make it a device
// whose pointer is a finger (1: coarse), as a tablet is.
const touchPrefs = { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1 };

async function launchFirefox(touch) {
  const { default: puppeteer } = await import('puppeteer-core');
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    extraPrefsFirefox: touch ? touchPrefs : {},
  });
}

class FirefoxPage extends Page {
  static async create(browser, { width, height, scale = 1, touch = false }) {
    const context = await browser.createBrowserContext();
    const page = new FirefoxPage();
    page.context = context;
    page.page = await context.newPage();
    await page.page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch });
    page.seenErrors = [];
    page.page.on('pageerror', e => page.seenErrors.push(e.message));
    return page;
  }
  goto(url) { return this.page.goto(url); }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  async waitFor(fn, arg, timeout = 15000) {
    await this.page.waitForFunction(fn, { timeout, polling: 50 }, arg);
  }
  async press(chord) {
    // Puppeteer passes a single character through as the WebDriver key value.
    for (const m of chord.slice(0, -1)) await this.page.keyboard.down(m);
    await this.page.keyboard.press(chord.at(-1));
    for (const m of chord.slice(0, -1).reverse()) await this.page.keyboard.up(m);
  }
  async tap(selector) {
    const box = await (await this.page.$(selector)).boundingBox();
    await this.page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  }
  click(selector) { return this.page.click(selector); }
  async fill(selector, text) {
    await this.page.$eval(selector, e => { e.value = ''; });
    await this.page.type(selector, text);
  }
  async screenshot() { return Buffer.from(await this.page.screenshot()); }
  close() { return this.context.close(); }
}

// ---- WebKit --------------------------------------------------------------------

const freePort = async () => {
  const server = createServer().listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  return port;
};

// An X server of its own (WebKitGTK has no headless mode), the number it
// found free written to a pipe.
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '3000x2400x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const [data] = await once(xvfb.stdio[3], 'data');
  return { display: ':' + data.toString().trim(), process: xvfb };
}

// WebKitWebDriver for one device scale (GTK takes whole scales only, from
// GDK_SCALE), started once and asked for a session per page.
async function startWebKitDriver(display, scale) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', ['-p', String(port)], {
    stdio: 'ignore',
    env: { ...process.env, DISPLAY: display, GDK_SCALE: String(scale), GDK_DPI_SCALE: '1' },
  });
  const url = `http://127.0.0.1:${port}`;
  for (let tries = 0; ; tries++) {
    try {
      if ((await fetch(url + '/status', { signal: AbortSignal.timeout(2000) })).ok) break;
    } catch {
      // Not listening yet.
    }
    if (tries > 200) throw new Error('WebKitWebDriver did not start');
    await new Promise(resolve => setTimeout(resolve, 50));
  }
  return { url, process: driver };
}

// A WebDriver command that has not answered in time fails with its name
// (WebKitWebDriver has been seen to leave one unanswered on a loaded machine).
function answered(promise, what, seconds = 45) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`WebKitWebDriver: no answer to ${what} in ${seconds} s`)),
        seconds * 1000);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

class WebKitPage extends Page {
  static async create(driverUrl, { width, height, touch = false }) {
    if (touch) throw new Error('WebKit has no touch emulation here');
    const { Builder } = await import('selenium-webdriver');
    const page = new WebKitPage();
    page.driver = await answered(new Builder().usingServer(driverUrl).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': {
        binary: process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
        // A browser binary of one's own loses the driver's --automation
        // unless it is given again.
        args: ['--automation'],
      },
    }).build(), 'a new session', 30);
    // A load or a script that never ends fails the test instead of holding it.
    await page.driver.manage().setTimeouts({ script: 30000, pageLoad: 30000 });
    page.seenErrors = [];
    page.size = { width, height };
    return page;
  }
  async goto(url) {
    await answered(this.driver.get(url), 'a load of ' + url);
    if (this.sized) return;
    // The window is the viewport plus the browser's own frame: sized once
    // the first page tells how large its viewport came out.
    const { width, height } = this.size;
    for (let tries = 0; tries < 5; tries++) {
      const inner = await this.evaluate(() => ({ width: innerWidth, height: innerHeight }));
      if (inner.width === width && inner.height === height) break;
      const rect = await this.driver.manage().window().getRect();
      await this.driver.manage().window().setRect({
        width: rect.width + width - inner.width, height: rect.height + height - inner.height,
      });
      await new Promise(resolve => setTimeout(resolve, 100));
    }
    this.sized = true;
  }
  evaluate(fn, arg) {
    return answered(this.driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         Promise.resolve().then(() => (${fn})(arguments[0])).then(done, e => done({ thrown: String(e) }));`,
        arg), 'a script').then(result => {
      if (result && typeof result === 'object' && 'thrown' in result) throw new Error(result.thrown);
      return result;
    });
  }
  async waitFor(fn, arg, timeout = 15000) {
    const end = Date.now() + timeout;
    while (!(await this.evaluate(fn, arg))) {
      if (Date.now() > end) throw new Error(`not within ${timeout} ms: ${fn}`);
      await new Promise(resolve => setTimeout(resolve, 50));
    }
  }
  async press(chord) {
    let actions = this.driver.actions();
    for (const m of chord.slice(0, -1)) actions = actions.keyDown(m);
    actions = actions.keyDown(chord.at(-1)).keyUp(chord.at(-1));
    for (const m of chord.slice(0, -1).reverse()) actions = actions.keyUp(m);
    await answered(actions.perform(), 'keys ' + JSON.stringify(chord));
  }
  async tap() { throw new Error('WebKit has no touch emulation here'); }
  async click(selector) {
    const { By } = await import('selenium-webdriver');
    await answered(this.driver.findElement(By.css(selector)).click(), 'a click on ' + selector);
  }
  async fill(selector, text) {
    // WebKitWebDriver finds a field inside a scrolled panel not
    // interactable: focused by the page itself, then typed into.
    await this.evaluate(selector => {
      const field = document.querySelector(selector);
      field.scrollIntoView();
      field.focus();
      field.value = '';
    }, selector);
    await answered(this.driver.actions().sendKeys(text).perform(), 'typing ' + text);
  }
  async screenshot() {
    return Buffer.from(await answered(this.driver.takeScreenshot(), 'a screenshot'), 'base64');
  }
  async close() {
    if (this.closed) return;
    this.closed = true;
    await answered(this.driver.quit(), 'the end of the session');
  }
}

// ---- The engines ---------------------------------------------------------------

// An engine: pages on demand, each in a fresh profile (its own storage,
// service workers and caches), and everything started ended by close().
export async function launch(engine) {
  if (engine === 'chromium') {
    const browser = await launchChromium();
    return {
      name: engine, touch: true, scales: [1, 1.25, 1.5, 2],
      newPage: options => ChromiumPage.create(browser, options),
      close: () => browser.close(),
    };
  }
  if (engine === 'firefox') {
    const browsers = {};
    const browser = touch => (browsers[touch] ??= launchFirefox(touch));
    return {
      name: engine, touch: true, scales: [1, 1.25, 1.5, 2],
      newPage: async options => FirefoxPage.create(await browser(Boolean(options.touch)), options),
      close: async () => { for (const b of Object.values(browsers)) await (await b).close(); },
    };
  }
  if (engine === 'webkit') {
    const x = await startXvfb();
    const drivers = {};
    const driver = scale => (drivers[scale] ??= startWebKitDriver(x.display, scale));
    // A driver holds one session at a time: one a failed test left open goes first.
    let last = null;
    return {
      name: engine, touch: false, scales: [1, 2],
      newPage: async options => {
        await last?.close().catch(() => {});
        const scale = options.scale ?? 1;
        try {
          last = await WebKitPage.create((await driver(scale)).url, options);
        } catch (error) {
          // On a loaded machine WebKitWebDriver now and then never answers a
          // request for a session: a fresh driver is asked once more.
          if (!/no answer to a new session/.test(error.message)) throw error;
          (await drivers[scale]).process.kill();
          delete drivers[scale];
          last = await WebKitPage.create((await driver(scale)).url, options);
        }
        return last;
      },
      close: async () => {
        for (const d of Object.values(drivers)) (await d).process.kill();
        x.process.kill();
      },
    };
  }
  throw new Error(`no engine ${engine} (${engines.join(', ')})`);
}

// The braced names of the replay's key scripts as chords.
const named = {
  Enter: key.Enter, Esc: key.Escape, Home: key.Home, Up: key.ArrowUp, Left: key.ArrowLeft,
  Right: key.ArrowRight, Backspace: key.Backspace, Del: key.Delete, Ins: key.Insert, Tab: key.Tab,
  'Alt+A': [key.Alt, 'a'], 'Ctrl+C': [key.Control, 'c'], 'Ctrl+Break': [key.Control, key.Pause],
};
export function chordsOf(script) {
  const chords = [];
  for (const [, name, char] of script.matchAll(/\{([^}]+)\}|(.)/gsu)) {
    if (name === undefined) chords.push(char);
    else if (named[name]) chords.push(named[name]);
    else throw new Error(`no key for {${name}}`);
  }
  return chords;
}
