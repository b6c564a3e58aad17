// What the browser tests share: the folders, the page server, the native reference runs, a PNG decoder.
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { startServer } from '../../scripts/web/serve.mjs';
import { Browser } from './cdp.mjs';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The page under test: the web build's (KEBZO_WEB_PAGE names another, e.g. the stub fixture).
export const PAGE_DIR = path.resolve(ROOT, process.env.KEBZO_WEB_PAGE || 'build-web/page');
export const NATIVE_DIR = path.resolve(ROOT, process.env.KEBZO_NATIVE_BUILD || 'build');
export const SCRATCH = path.resolve(ROOT, 'build-web/test-runs');
export const PROFILES = path.resolve(ROOT, 'build-web/test-profiles');

// A fresh scratch folder, removed by the returned function.
export function scratchDir(name) {
  mkdirSync(SCRATCH, { recursive: true });
  const dir = mkdtempSync(path.join(SCRATCH, `${name}-`));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Serves dir on 127.0.0.1 (a free port) and starts a browser; returns { url, browser, page, close }.
export async function openSession(dir = PAGE_DIR, { isolated = false } = {}) {
  const server = await startServer({ dir, port: 0, isolated });
  const url = `http://127.0.0.1:${server.address().port}/`;
  let browser;
  try {
    browser = await Browser.launch({ profileRoot: PROFILES });
  } catch (error) {
    server.close();
    throw error;
  }
  return {
    url,
    browser,
    page: browser.page,
    async close() {
      await browser.close();
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// The page's address with these parameters (name=value, or name alone for a null value).
export function pageUrl(base, params) {
  const query = Object.entries(params)
    .map(([k, v]) => (v === null ? encodeURIComponent(k) : `${encodeURIComponent(k)}=${encodeURIComponent(v)}`))
    .join('&');
  return `${base}index.html${query ? '?' + query : ''}`;
}

// Runs the native program headless in gameDir; returns { status, out, err }.
export function runNative(args, gameDir) {
  const program = path.join(NATIVE_DIR, 'bin/kebzo');
  const r = spawnSync(program, ['--headless', ...args], { cwd: gameDir, encoding: 'utf8', timeout: 600000 });
  if (r.error) throw r.error;
  return { status: r.status, out: r.stdout, err: r.stderr };
}

// A game folder for a test module: the module as prog.dll and the decoder module beside it.
export function nativeModuleFolder(moduleName, into) {
  const module = path.join(NATIVE_DIR, 'bin/test_modules', `${moduleName}.dll`);
  if (!existsSync(module)) throw new Error(`${module} is missing: build the target ${moduleName} in ${NATIVE_DIR}`);
  copyFileSync(module, path.join(into, 'prog.dll'));
  copyFileSync(path.join(NATIVE_DIR, 'bin/image_tool.dll'), path.join(into, 'image_tool.dll'));
  return into;
}

// Whether the page offers a game pack (game=NAME): the web build puts extra packs under kbz-test/, as a folder
// or as files named after the pack (NAME.data, NAME.data.js, ...).
export function hasPack(name) {
  const dir = path.join(PAGE_DIR, 'kbz-test');
  return existsSync(dir) && readdirSync(dir).some((f) => f === name || f.startsWith(name + '.'));
}

// Decodes an 8-bit, non-interlaced PNG (grey, RGB, grey+alpha or RGBA) to { width, height, rgb }.
export function decodePng(png) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (png.length < 8 || !png.subarray(0, 8).equals(signature)) throw new Error('not a PNG');
  let width = 0, height = 0, colorType = -1;
  const idat = [];
  for (let at = 8; at + 12 <= png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    if (at + 12 + length > png.length) throw new Error(`PNG chunk ${type} runs past the end`);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      colorType = data[9];
      if (data[8] !== 8) throw new Error(`PNG bit depth ${data[8]} is not handled`);
      if (data[12] !== 0) throw new Error('interlaced PNGs are not handled');
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colorType];
  if (!channels || width <= 0 || height <= 0) throw new Error(`PNG colour type ${colorType} is not handled`);
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  if (raw.length < height * (stride + 1)) throw new Error('PNG image data is short');
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = up[i];
      const c = i >= channels ? up[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`PNG filter ${filter} is not valid`);
      out[i] = v & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0, o = 0; i < pixels.length; i += channels, o += 3) {
    if (channels <= 2) {
      rgb[o] = rgb[o + 1] = rgb[o + 2] = pixels[i];
    } else {
      rgb[o] = pixels[i];
      rgb[o + 1] = pixels[i + 1];
      rgb[o + 2] = pixels[i + 2];
    }
  }
  return { width, height, rgb };
}

// Where two decoded pictures differ first, or null when they are equal (RGB only).
export function firstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`;
  const at = a.rgb.findIndex((v, i) => v !== b.rgb[i]);
  if (at < 0) return null;
  const pixel = Math.floor(at / 3);
  const show = (p) => `#${p.rgb.subarray(pixel * 3, pixel * 3 + 3).toString('hex')}`;
  let count = 0;
  for (let i = 0; i < a.rgb.length; i += 3)
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) ++count;
  return `${count} pixels differ, the first at (${pixel % a.width}, ${Math.floor(pixel / a.width)}): ${show(a)} and ${show(b)}`;
}

export function readText(file) {
  return readFileSync(file, 'utf8');
}
