// scripts/web/serve.mjs: what it serves, with which headers, and nothing outside its folder.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ROOT, scratchDir } from './support.mjs';

// Starts the server as a user would; resolves with its base address once it printed it.
function serve(args) {
  const child = spawn(process.execPath, [path.join(ROOT, 'scripts/web/serve.mjs'), ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /^serving (http:\/\/127\.0\.0\.1:(\d+)\/)\n/.exec(out);
      if (m) resolve({ child, url: m[1], port: Number(m[2]) });
    });
    child.once('exit', (code) => reject(new Error(`serve.mjs ended (${code}) before serving: ${out}`)));
  });
}

// A raw request: the path is sent as written (no normalisation by the client).
function fetchRaw(port, rawPath, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path: rawPath, method }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString() }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('serve.mjs', () => {
  let scratch, plain, isolated;
  before(async () => {
    scratch = scratchDir('serve');
    const site = path.join(scratch.dir, 'site');
    mkdirSync(path.join(site, 'sub'), { recursive: true });
    writeFileSync(path.join(site, 'index.html'), '<p>page</p>');
    writeFileSync(path.join(site, 'kebzo.wasm'), 'wasm');
    writeFileSync(path.join(site, 'kebzo.js'), 'js');
    writeFileSync(path.join(site, 'game.data'), 'data');
    writeFileSync(path.join(site, 'sub', 'a b.txt'), 'spaced');
    writeFileSync(path.join(scratch.dir, 'secret.txt'), 'secret');
    symlinkSync(path.join(scratch.dir, 'secret.txt'), path.join(site, 'link.txt'));
    plain = await serve(['--port', '0', site]);
    isolated = await serve(['--isolated', '--port', '0', site]);
  });
  after(() => {
    plain?.child.kill();
    isolated?.child.kill();
    scratch?.remove();
  });

  test('serves the files with their types, and no-store', async () => {
    const cases = [
      ['/', 200, 'text/html', '<p>page</p>'],
      ['/index.html?frames=600&scale=1', 200, 'text/html', '<p>page</p>'],
      ['/kebzo.wasm', 200, 'application/wasm', 'wasm'],
      ['/kebzo.js', 200, 'text/javascript', 'js'],
      ['/game.data', 200, 'application/octet-stream', 'data'],
      ['/sub/a%20b.txt', 200, 'text/plain', 'spaced'],
      ['/missing.js', 404, 'text/plain', null],
    ];
    for (const [p, status, type, body] of cases) {
      const r = await fetchRaw(plain.port, p);
      assert.equal(r.status, status, p);
      assert.ok(r.headers['content-type'].startsWith(type), `${p}: ${r.headers['content-type']}`);
      assert.equal(r.headers['cache-control'], 'no-store', p);
      if (body !== null) assert.equal(r.body, body, p);
    }
  });

  test('serves nothing outside its folder', async () => {
    for (const p of ['/../secret.txt', '/sub/../../secret.txt', '/%2e%2e/secret.txt', '/..%2fsecret.txt', '/sub/..%2f..%2fsecret.txt',
                     '/link.txt', '/%00', '/%E0%A4%A', 'secret.txt']) {
      const r = await fetchRaw(plain.port, p);
      assert.ok(r.status === 404 || r.status === 400, `${p}: ${r.status}`); // 400: refused by node's parser
      assert.ok(!r.body.includes('secret'), p);
    }
  });

  test('answers GET and HEAD only', async () => {
    const head = await fetchRaw(plain.port, '/kebzo.wasm', 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.headers['content-length'], '4');
    assert.equal(head.body, '');
    for (const method of ['POST', 'PUT', 'DELETE']) {
      const r = await fetchRaw(plain.port, '/index.html', method);
      assert.equal(r.status, 405, method);
      assert.equal(r.headers.allow, 'GET, HEAD');
    }
  });

  test('sends the isolation headers only when asked', async () => {
    const a = await fetchRaw(plain.port, '/');
    assert.equal(a.headers['cross-origin-opener-policy'], undefined);
    assert.equal(a.headers['cross-origin-embedder-policy'], undefined);
    const b = await fetchRaw(isolated.port, '/');
    assert.equal(b.headers['cross-origin-opener-policy'], 'same-origin');
    assert.equal(b.headers['cross-origin-embedder-policy'], 'require-corp');
    assert.ok(plain.url.startsWith('http://127.0.0.1:') && plain.port > 0);
  });

  test('refuses bad command lines', async () => {
    for (const args of [[], ['--port', 'x', '.'], ['--bogus', '.'], [path.join(scratch.dir, 'nowhere')]]) {
      await assert.rejects(serve(args), /ended \((1|2)\)/, args.join(' '));
    }
  });
});
