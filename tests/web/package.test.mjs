// The web package (./kebzo.sh package-web): unzipped and served by its own serve.mjs, its page starts the demo.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Browser } from './cdp.mjs';
import { PROFILES, ROOT, pageUrl, scratchDir } from './support.mjs';

// The package: KEBZO_WEB_ZIP, else the newest out/kebzo-*-web.zip.
function findZip() {
  if (process.env.KEBZO_WEB_ZIP) return path.resolve(ROOT, process.env.KEBZO_WEB_ZIP);
  const out = path.join(ROOT, 'out');
  if (!existsSync(out)) return null;
  const zips = readdirSync(out)
    .filter((f) => /^kebzo-[0-9.]+-web\.zip$/.test(f))
    .map((f) => path.join(out, f))
    .sort((a, b) => statSync(b).mtimeMs - statSync(a).mtimeMs);
  return zips[0] || null;
}

const zip = findZip();
const missing = zip && existsSync(zip) ? false : 'no out/kebzo-<version>-web.zip (./kebzo.sh package-web makes it)';

describe('the web package', { skip: missing }, () => {
  let scratch, top, server, browser;
  before(async () => {
    scratch = scratchDir('package');
    const unzip = spawnSync('unzip', ['-q', zip, '-d', scratch.dir], { encoding: 'utf8' });
    assert.equal(unzip.status, 0, unzip.stderr);
    const entries = readdirSync(scratch.dir);
    assert.equal(entries.length, 1, `the zip holds one top folder, not ${entries}`);
    top = path.join(scratch.dir, entries[0]);
    assert.match(entries[0], /^kebzo-[0-9.]+-web$/);
  });
  after(async () => {
    await browser?.close();
    server?.kill();
    scratch?.remove();
  });

  test('holds the page, the server and its instructions', () => {
    for (const f of ['demo/index.html', 'demo/kebzo.js', 'demo/kebzo.wasm', 'serve.mjs', 'README.txt'])
      assert.ok(existsSync(path.join(top, f)), `${f} is missing`);
    assert.ok(!existsSync(path.join(top, 'demo/kbz-test')), 'the test packs are not for players');
    assert.match(readFileSync(path.join(top, 'README.txt'), 'utf8'), /serve\.mjs/);
  });

  test('its serve.mjs serves its demo page, and the demo runs', async () => {
    // As the README says: node serve.mjs --port 0 demo, in the unzipped folder.
    server = spawn(process.execPath, ['serve.mjs', '--port', '0', 'demo'], { cwd: top, stdio: ['ignore', 'pipe', 'inherit'] });
    const url = await new Promise((resolve, reject) => {
      let out = '';
      server.stdout.on('data', (d) => {
        out += d;
        const m = /^serving (\S+)\n/.exec(out);
        if (m) resolve(m[1]);
      });
      server.once('exit', (code) => reject(new Error(`serve.mjs ended (${code})`)));
    });
    browser = await Browser.launch({ profileRoot: PROFILES });
    const page = browser.page;
    await page.goto(pageUrl(url, { frames: '60', scale: '1' }));
    const state = await page.waitForState(['done', 'crashed', 'failed'], 300000);
    const log = await page.evaluate('window.kebzo.log.join("\\n")');
    assert.equal(state, 'done', log);
    assert.equal(await page.evaluate('window.kebzo.exitCode'), 0);
    assert.match(log, /demo: goodbye after 60 frames/);
  });
});
