// A small DevTools-protocol driver for the browser tests: starts headless chromium over a pipe, opens pages,
// evaluates, injects keys, mouse and wheel, captures the canvas, and stops the browser (by its process id).
import { spawn } from 'node:child_process';
import { mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';

const running = new Set(); // browsers not stopped yet, stopped at exit whatever happens

function killGroup(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, 'SIGKILL'); // the group this driver started the browser in, by its id
  } catch {
    try {
      process.kill(child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

process.on('exit', () => {
  for (const browser of running) {
    killGroup(browser.child);
    try {
      rmSync(browser.profile, { recursive: true, force: true });
    } catch {
      // nothing more can be done at exit
    }
  }
});
for (const [signal, number] of [['SIGINT', 2], ['SIGTERM', 15], ['SIGHUP', 1]]) {
  process.on(signal, () => process.exit(128 + number)); // runs the exit handler above
}

let runCounter = 0;

// Windows virtual-key codes and DOM names of the keys the tests press.
export const KEYS = {
  ArrowLeft: { vk: 37, code: 'ArrowLeft', key: 'ArrowLeft' },
  ArrowUp: { vk: 38, code: 'ArrowUp', key: 'ArrowUp' },
  ArrowRight: { vk: 39, code: 'ArrowRight', key: 'ArrowRight' },
  ArrowDown: { vk: 40, code: 'ArrowDown', key: 'ArrowDown' },
  Enter: { vk: 13, code: 'Enter', key: 'Enter', text: '\r' },
  Escape: { vk: 27, code: 'Escape', key: 'Escape' },
  Space: { vk: 32, code: 'Space', key: ' ', text: ' ' },
  F1: { vk: 112, code: 'F1', key: 'F1' },
  F9: { vk: 120, code: 'F9', key: 'F9' },
  Backquote: { vk: 220, code: 'Backquote', key: '`', text: '`' },
};
for (let c = 65; c <= 90; ++c) {
  const letter = String.fromCharCode(c);
  KEYS[letter] = { vk: c, code: `Key${letter}`, key: letter.toLowerCase(), text: letter.toLowerCase() };
}

export class Browser {
  // Starts chromium with its own profile under profileRoot (removed when it stops).
  static async launch({ profileRoot, executable = process.env.KEBZO_CHROMIUM || 'chromium', width = 1280, height = 1024 }) {
    const profile = path.join(profileRoot, `${process.pid}-${++runCounter}`);
    rmSync(profile, { recursive: true, force: true });
    mkdirSync(profile, { recursive: true });
    const args = [
      '--headless=new',
      '--remote-debugging-pipe',
      `--user-data-dir=${profile}`,
      '--force-device-scale-factor=1',
      `--window-size=${width},${height}`,
      '--force-color-profile=srgb',
      '--autoplay-policy=no-user-gesture-required',
      '--no-first-run',
      '--no-default-browser-check',
      '--disable-extensions',
      '--disable-sync',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows',
      '--hide-scrollbars',
      '--disable-dev-shm-usage', // containers often have a small /dev/shm
      'about:blank',
    ];
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = spawn(executable, args, {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
      detached: true, // its own process group, so that its helpers stop with it
    });
    const browser = new Browser(child, profile);
    running.add(browser);
    await new Promise((resolve, reject) => {
      child.once('spawn', resolve);
      child.once('error', reject);
    });
    const { targetInfos } = await browser.send('Target.getTargets');
    let target = targetInfos.find((t) => t.type === 'page');
    if (!target) {
      const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
      target = { targetId };
    }
    const { sessionId } = await browser.send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
    browser.page = new Page(browser, sessionId);
    await browser.page.init();
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    this.stderr = '';
    this.exited = new Promise((resolve) => child.once('exit', resolve));
    child.stderr.on('data', (data) => {
      this.stderr = (this.stderr + data.toString()).slice(-20000);
    });
    const toBrowser = child.stdio[3];
    const fromBrowser = child.stdio[4];
    this.out = toBrowser;
    toBrowser.on('error', () => {});
    let buffered = Buffer.alloc(0);
    fromBrowser.on('data', (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      let end;
      while ((end = buffered.indexOf(0)) >= 0) {
        const text = buffered.subarray(0, end).toString('utf8');
        buffered = buffered.subarray(end + 1);
        this.dispatch(JSON.parse(text));
      }
    });
    child.once('exit', (code, signal) => {
      for (const { reject } of this.pending.values())
        reject(new Error(`chromium exited (${signal || code}) before answering; its errors:\n${this.stderr}`));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message} ${message.error.data || ''}`));
      else waiting.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      if (this.child.exitCode !== null || this.child.signalCode !== null) {
        reject(new Error(`${method}: chromium is not running; its errors:\n${this.stderr}`));
        return;
      }
      this.pending.set(id, { resolve, reject, method });
      this.out.write(JSON.stringify(message) + '\0');
    });
  }

  // Closes the browser, and kills its process group if it does not end by itself; removes the profile.
  async close() {
    if (!running.has(this)) return;
    running.delete(this);
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.send('Browser.close').catch(() => {});
      const timer = setTimeout(() => killGroup(this.child), 10000);
      await this.exited;
      clearTimeout(timer);
    }
    killGroup(this.child); // helpers left in its group
    rmSync(this.profile, { recursive: true, force: true });
  }
}

export class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.console = []; // console messages and exceptions, for failure messages
    browser.listeners.add((message) => {
      if (message.sessionId !== sessionId) return;
      if (message.method === 'Runtime.consoleAPICalled') {
        this.console.push(message.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
      } else if (message.method === 'Runtime.exceptionThrown') {
        const d = message.params.exceptionDetails;
        this.console.push(`exception: ${d.exception?.description || d.text}`);
      }
      if (this.console.length > 2000) this.console.splice(0, 1000);
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async init() {
    await this.send('Page.enable');
    await this.send('Runtime.enable');
    await this.send('Emulation.setFocusEmulationEnabled', { enabled: true }).catch(() => {});
  }

  // Opens url and waits until its load event has fired.
  async goto(url, timeoutMs = 60000) {
    const loaded = this.event('Page.loadEventFired', timeoutMs);
    const result = await this.send('Page.navigate', { url });
    if (result.errorText) throw new Error(`cannot open ${url}: ${result.errorText}`);
    await loaded;
  }

  async reload(timeoutMs = 60000) {
    const loaded = this.event('Page.loadEventFired', timeoutMs);
    await this.send('Page.reload', { ignoreCache: true });
    await loaded;
  }

  event(method, timeoutMs) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.browser.listeners.delete(listener);
        reject(new Error(`no ${method} within ${timeoutMs} ms`));
      }, timeoutMs);
      const listener = (message) => {
        if (message.sessionId === this.sessionId && message.method === method) {
          clearTimeout(timer);
          this.browser.listeners.delete(listener);
          resolve(message.params);
        }
      };
      this.browser.listeners.add(listener);
    });
  }

  // The value of a JavaScript expression in the page (promises awaited).
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
      expression,
      returnByValue: true,
      awaitPromise: true,
    });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    return result.value;
  }

  // Waits until the expression is truthy and returns its value; fails after timeoutMs with what it last saw.
  async waitFor(expression, { timeoutMs = 120000, what = expression } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression).catch(() => undefined);
      if (value) return value;
      if (Date.now() > deadline) {
        const state = await this.evaluate('JSON.stringify({state: window.kebzo && window.kebzo.state, log: window.kebzo && window.kebzo.log && window.kebzo.log.slice(-15)})').catch(() => '?');
        throw new Error(`waited ${timeoutMs} ms for ${what}; page: ${state}; console:\n${this.console.slice(-20).join('\n')}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  // Waits until window.kebzo.state is one of states (a string or an array) and returns it.
  async waitForState(states, timeoutMs = 120000) {
    const list = JSON.stringify([].concat(states));
    return this.waitFor(`window.kebzo && ${list}.includes(window.kebzo.state) && window.kebzo.state`, {
      timeoutMs,
      what: `window.kebzo.state in ${list}`,
    });
  }

  // A file of the page's virtual file system as a Buffer, or null when missing.
  async readFile(file) {
    const data = await this.evaluate(`window.kebzo.readFile(${JSON.stringify(file)})`);
    return data === null || data === undefined ? null : Buffer.from(data, 'base64');
  }

  // Presses (down, then up) or holds a key of KEYS; a key with text also types its character.
  async keyDown(name) {
    const k = KEYS[name];
    await this.send('Input.dispatchKeyEvent', {
      type: k.text ? 'keyDown' : 'rawKeyDown',
      key: k.key,
      code: k.code,
      windowsVirtualKeyCode: k.vk,
      nativeVirtualKeyCode: k.vk,
      ...(k.text ? { text: k.text, unmodifiedText: k.text } : {}),
    });
  }

  async keyUp(name) {
    const k = KEYS[name];
    await this.send('Input.dispatchKeyEvent', {
      type: 'keyUp',
      key: k.key,
      code: k.code,
      windowsVirtualKeyCode: k.vk,
      nativeVirtualKeyCode: k.vk,
    });
  }

  // Mouse events at page coordinates (CSS pixels).
  async mouse(type, x, y, button = 'none', extra = {}) {
    const buttons = { none: 0, left: 1, right: 2, middle: 4 }[button];
    const params = { type, x, y, button, modifiers: 0, ...extra };
    if (type === 'mousePressed' || type === 'mouseReleased') params.clickCount = 1;
    if (type === 'mousePressed') params.buttons = buttons;
    await this.send('Input.dispatchMouseEvent', params);
  }

  async wheel(x, y, deltaX, deltaY) {
    await this.send('Input.dispatchMouseEvent', { type: 'mouseWheel', x, y, deltaX, deltaY, modifiers: 0 });
  }

  // The bounding box of an element in page pixels.
  async box(selector) {
    const box = await this.evaluate(`(() => {
      const e = document.querySelector(${JSON.stringify(selector)});
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return { x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height };
    })()`);
    if (!box) throw new Error(`no element ${selector} in the page`);
    return box;
  }

  // A PNG of the canvas as the page shows it.
  async screenshotCanvas(selector = '#kebzo-canvas') {
    const box = await this.box(selector);
    const { data } = await this.send('Page.captureScreenshot', {
      format: 'png',
      clip: { x: box.x, y: box.y, width: box.width, height: box.height, scale: 1 },
      captureBeyondViewport: false,
    });
    return Buffer.from(data, 'base64');
  }
}
