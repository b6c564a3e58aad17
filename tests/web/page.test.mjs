// The web page against the native headless reference: the scripted demo's picture and sound, input from the
// browser, the per-user folder across a reload, sound in both periodic modes, and the crash report.
import assert from 'node:assert/strict';
import { cpSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  NATIVE_DIR,
  PAGE_DIR,
  decodePng,
  firstDifference,
  hasPack,
  nativeModuleFolder,
  openSession,
  pageUrl,
  runNative,
  scratchDir,
} from './support.mjs';

const PROBE = 'probe'; // the pack of tests/web/modules/web_probe.c in the page's kbz-test/
const pageMissing = existsSync(path.join(PAGE_DIR, 'index.html')) ? false : `no page in ${PAGE_DIR} (./kebzo.sh web builds it)`;
const probeMissing = pageMissing || (hasPack(PROBE) ? false : `the page has no kbz-test/${PROBE} pack of the input probe module`);
// Pads: the web build reads them through the Gamepad API (KEBZO_WEB_PADS=0 while it has none).
const padsMissing = process.env.KEBZO_WEB_PADS === '0' ? 'KEBZO_WEB_PADS=0: the page reads no gamepads' : false;

// The demo's scripted run, as tests/examples checks it natively.
const DEMO_RUN = { frames: '600', input: 'demo-input.txt', screenshot: 'shot.png', 'audio-out': 'audio.wav' };

describe('the scripted demo', { skip: pageMissing }, () => {
  let native, scratch;
  before(() => {
    scratch = scratchDir('demo');
    const game = path.join(scratch.dir, 'demo');
    cpSync(path.join(NATIVE_DIR, 'games/demo'), game, { recursive: true });
    const args = Object.entries(DEMO_RUN).flatMap(([k, v]) => [`--${k}`, v]);
    const run = runNative(args, game);
    assert.equal(run.status, 0, `the native reference run failed:\n${run.out.slice(-2000)}\n${run.err}`);
    native = { shot: readFileSync(path.join(game, 'shot.png')), audio: readFileSync(path.join(game, 'audio.wav')) };
  });
  after(() => scratch?.remove());

  // The plain page runs the periodic work cooperatively; an isolated one on a thread when the build can.
  for (const mode of [
    { name: 'a plain page', isolated: false },
    { name: 'an isolated page', isolated: true },
  ]) {
    test(`draws and sounds exactly as the native headless run (${mode.name})`, async () => {
      const session = await openSession(undefined, { isolated: mode.isolated });
      try {
        await checkScriptedDemo(session, native);
      } finally {
        await session.close();
      }
    });
  }
});

async function checkScriptedDemo({ page, url }, native) {
  await page.goto(pageUrl(url, { ...DEMO_RUN, scale: '1' }));
  const state = await page.waitForState(['done', 'crashed', 'failed'], 300000);
  const exitCode = await page.evaluate('window.kebzo.exitCode');
  assert.equal(state, 'done', `the page ended ${state} (${exitCode})`);
  assert.equal(exitCode, 0);

  const expected = decodePng(native.shot);
  const canvas = await page.screenshotCanvas();
  const canvasDiff = firstDifference(decodePng(canvas), expected);
  const written = await page.readFile('shot.png');
  assert.ok(written, 'the page wrote no screenshot file');
  const fileDiff = firstDifference(decodePng(written), expected);
  if (canvasDiff || fileDiff) {
    const keep = scratchDir('demo-diff').dir;
    writeFileSync(path.join(keep, 'native.png'), native.shot);
    writeFileSync(path.join(keep, 'canvas.png'), canvas);
    writeFileSync(path.join(keep, 'page-file.png'), written);
    assert.fail(`canvas: ${canvasDiff || 'equal'}; screenshot file: ${fileDiff || 'equal'} (pictures kept in ${keep})`);
  }

  const audio = await page.readFile('audio.wav');
  assert.ok(audio, 'the page wrote no audio capture');
  assert.equal(audio.length, native.audio.length, 'the audio captures differ in length');
  // The rule (docs/web.md, "deterministic runs"): the same header and length; the samples equal but for a
  // few streams' last bit. libvorbis's float synthesis compiled by clang for WebAssembly and by gcc for x86-64
  // rounds a handful of samples to the other side of a half step; nothing after the decoder amplifies that.
  assert.ok(audio.subarray(0, 44).equals(native.audio.subarray(0, 44)), 'the audio captures\' headers differ');
  const diff = wavDifference(audio, native.audio);
  const allowed = Math.floor((audio.length - 44) / 2 / 10000);
  if (diff.largest > 1 || diff.count > allowed) {
    assert.fail(`the audio captures differ by more than the rule allows (at most ${allowed} samples by 1): ${diff.text}`);
  }
}

// How two 16-bit WAV captures of the same length differ, sample by sample (after the 44-byte header).
function wavDifference(a, b) {
  let count = 0, largest = 0, first = -1;
  for (let i = 44; i + 1 < a.length; i += 2) {
    const d = Math.abs(a.readInt16LE(i) - b.readInt16LE(i));
    if (d === 0) continue;
    ++count;
    largest = Math.max(largest, d);
    if (first < 0) first = i;
  }
  const channels = b.readUInt16LE(22) || 1;
  const text = `${count} of ${(a.length - 44) >> 1} samples, by up to ${largest}, the first in frame ${(first - 44) / 2 / channels}`;
  return { count, largest, text };
}

// Each step: the input script's lines (one pass each) and the same input through the browser. at: the canvas's
// top left corner in page pixels (the canvas is shown one to one, maybe at a fraction of a pixel); px: the middle
// of a frame pixel there.
const px = (at, x, y) => [at.x + x + 0.5, at.y + y + 0.5];
const INPUT_STEPS = [
  { lines: ['key down 37'], act: (p) => p.keyDown('ArrowLeft') },
  { lines: ['key up 37'], act: (p) => p.keyUp('ArrowLeft') },
  { lines: ['key down 65', 'char 97'], act: (p) => p.keyDown('A') },
  { lines: ['key up 65'], act: (p) => p.keyUp('A') },
  { lines: ['key down 13', 'char 13'], act: (p) => p.keyDown('Enter') },
  { lines: ['key up 13'], act: (p) => p.keyUp('Enter') },
  { lines: ['key down 32', 'char 32'], act: (p) => p.keyDown('Space') },
  { lines: ['key up 32'], act: (p) => p.keyUp('Space') },
  { lines: ['mouse move 100 80'], act: (p, at) => p.mouse('mouseMoved', ...px(at, 100, 80)) },
  { lines: ['mouse down left 100 80'], act: (p, at) => p.mouse('mousePressed', ...px(at, 100, 80), 'left') },
  { lines: ['mouse up left 100 80'], act: (p, at) => p.mouse('mouseReleased', ...px(at, 100, 80), 'left') },
  { lines: ['mouse move 250 200'], act: (p, at) => p.mouse('mouseMoved', ...px(at, 250, 200)) },
  { lines: ['mouse down right 250 200'], act: (p, at) => p.mouse('mousePressed', ...px(at, 250, 200), 'right') },
  { lines: ['mouse up right 250 200'], act: (p, at) => p.mouse('mouseReleased', ...px(at, 250, 200), 'right') },
  { lines: ['mouse down middle 250 200'], act: (p, at) => p.mouse('mousePressed', ...px(at, 250, 200), 'middle') },
  { lines: ['mouse up middle 250 200'], act: (p, at) => p.mouse('mouseReleased', ...px(at, 250, 200), 'middle') },
  // One notch of the wheel: 100 CSS pixels in the browser's pixel delta mode (what the protocol sends).
  { lines: ['wheel 120'], act: (p, at) => p.wheel(...px(at, 250, 200), 0, -100) },
  { lines: ['wheel -240'], act: (p, at) => p.wheel(...px(at, 250, 200), 0, 200) },
  { lines: ['wheel 0 -120'], act: (p, at) => p.wheel(...px(at, 250, 200), -100, 0) },
];
const FIRST_PASS = 10;
const PASSES_PER_STEP = 4;
const PROBE_LINE = /^wprobe: (\d+) ((?:ev|mouse|wheel|pad) .*)$/;

// The probe's input lines of a log, each as [frame, text without the frame].
function probeLines(lines) {
  return lines.map((l) => PROBE_LINE.exec(l.trimEnd())).filter(Boolean).map((m) => [Number(m[1]), m[2]]);
}

// Clicks the "click to play" screen and waits until the host runs.
async function clickToPlay(page) {
  await page.waitForState('click-to-play');
  const box = await page.box('#kebzo-canvas');
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await page.mouse('mouseMoved', x, y);
  await page.mouse('mousePressed', x, y, 'left');
  await page.mouse('mouseReleased', x, y, 'left');
  await page.waitForState('running', 60000);
}

// Standard-mapping gamepad buttons and axes, and the fake pad the page sees instead of the Gamepad API's (the
// DevTools protocol cannot plug one in): window.kbzTestPad.connect(), .button(index, down), .axis(index, value).
const FAKE_PAD = `(() => {
  const pad = { id: 'KEBZO test pad (STANDARD GAMEPAD)', index: 0, connected: false, mapping: 'standard', timestamp: 0,
                axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
  const touch = () => { pad.timestamp = performance.now(); };
  const announce = (type) => { const e = new Event(type); Object.defineProperty(e, 'gamepad', { value: pad }); window.dispatchEvent(e); };
  Object.defineProperty(navigator, 'getGamepads', { configurable: true, value: () => [pad.connected ? pad : null, null, null, null] });
  window.kbzTestPad = {
    connect() { pad.connected = true; touch(); announce('gamepadconnected'); },
    disconnect() { pad.connected = false; touch(); announce('gamepaddisconnected'); },
    button(i, down) { pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 }; touch(); },
    axis(i, v) { pad.axes[i] = v; touch(); },
  };
})()`;
const pad = (call) => (p) => p.evaluate(`window.kbzTestPad.${call}, 1`);
const PAD_STEPS = [
  { lines: ['pad connect 0 KEBZO test pad'], act: pad('connect()') },
  { lines: ['pad down 0 a'], act: pad('button(0, true)') },
  { lines: ['pad up 0 a'], act: pad('button(0, false)') },
  { lines: ['pad down 0 dpleft'], act: pad('button(14, true)') },
  { lines: ['pad up 0 dpleft'], act: pad('button(14, false)') },
  { lines: ['pad down 0 start'], act: pad('button(9, true)') },
  { lines: ['pad up 0 start'], act: pad('button(9, false)') },
  { lines: ['pad axis 0 leftx 32767'], act: pad('axis(0, 1)') },
  { lines: ['pad axis 0 leftx 0'], act: pad('axis(0, 0)') },
  { lines: ['pad axis 0 righty -32767'], act: pad('axis(3, -1)') },
  { lines: ['pad axis 0 righty 0'], act: pad('axis(3, 0)') },
  { lines: ['pad axis 0 triggerright 32767'], act: pad('button(7, true)') },
  { lines: ['pad axis 0 triggerright 0'], act: pad('button(7, false)') },
  { lines: ['pad disconnect 0'], act: pad('disconnect()') },
];

// Runs the steps natively from an input script and in the page through the browser, and compares the module's
// lines. Each step's input must have been handled (in passes of its own) before the next step's is sent.
async function compareInput(session, scratchDirPath, steps) {
  const game = nativeModuleFolder('web_probe', scratchDirPath);
  const passes = steps.map((_, i) => FIRST_PASS + i * PASSES_PER_STEP);
  const script = steps.flatMap((s, i) => s.lines.map((l) => `${passes[i]} ${l}`)).join('\n') + '\n';
  writeFileSync(path.join(game, 'input.txt'), script);
  const frames = passes.at(-1) + PASSES_PER_STEP;
  const run = runNative(['--frames', String(frames), '--input', 'input.txt'], game);
  assert.equal(run.status, 0, `the native run failed:\n${run.out.slice(-2000)}\n${run.err}`);
  const native = probeLines(run.out.split('\n'));
  // The lines each step gives: those of the frame after its pass (the events arrive before that frame).
  const perStep = passes.map((p) => native.filter(([f]) => f === p + 1).map(([, text]) => text));
  assert.equal(perStep.flat().length, native.length, `native lines outside the steps' frames:\n${run.out}`);
  perStep.forEach((lines, i) => assert.ok(lines.length > 0, `step ${steps[i].lines} gave nothing natively`));

  const { page, url } = session;
  await page.goto(pageUrl(url, { game: PROBE, scale: '1' }));
  await clickToPlay(page);
  await page.waitFor('window.kebzo.log.some((l) => l.startsWith("wprobe: ready"))', { what: 'the probe ready' });
  await page.evaluate('document.getElementById("kebzo-canvas").focus(), 1');
  const base = probeLines(await page.evaluate('window.kebzo.log')).length;
  const at = await page.box('#kebzo-canvas');
  let wanted = base;
  for (const [i, step] of steps.entries()) {
    await step.act(page, at);
    wanted += perStep[i].length;
    await page.waitFor(`window.kebzo.log.filter((l) => ${PROBE_LINE}.test(l.trimEnd())).length >= ${wanted}`, {
      timeoutMs: 30000,
      what: `the module's lines for "${step.lines.join(', ')}" (native: ${perStep[i].join('; ')})`,
    });
  }
  const web = probeLines(await page.evaluate('window.kebzo.log'))
    .slice(base)
    .map(([, text]) => text);
  assert.deepEqual(web, perStep.flat());
}

describe('input from the browser', { skip: probeMissing }, () => {
  let scratch, session;
  before(async () => {
    scratch = scratchDir('input');
    session = await openSession();
  });
  after(async () => {
    await session?.close();
    scratch?.remove();
  });

  test('keys, mouse and wheel reach the module as the input script gives them', async () => {
    await compareInput(session, scratch.dir, INPUT_STEPS);
  });

  test('a gamepad reaches the module as the input script gives it', { skip: padsMissing }, async () => {
    await session.page.send('Page.addScriptToEvaluateOnNewDocument', { source: FAKE_PAD });
    await compareInput(session, scratch.dir, PAD_STEPS);
  });
});

// Whether the browser's IndexedDB holds a file whose path ends in this (the page keeps the per-user folder there).
const storedFile = (tail) => `(async () => {
  for (const { name } of await indexedDB.databases()) {
    const db = await new Promise((resolve) => { const r = indexedDB.open(name); r.onsuccess = () => resolve(r.result); r.onerror = () => resolve(null); });
    if (!db) continue;
    try {
      for (const store of db.objectStoreNames) {
        const keys = await new Promise((resolve) => { const g = db.transaction(store, 'readonly').objectStore(store).getAllKeys(); g.onsuccess = () => resolve(g.result); g.onerror = () => resolve([]); });
        if (keys.some((k) => String(k).endsWith(${JSON.stringify(tail)}))) return true;
      }
    } finally { db.close(); }
  }
  return false;
})()`;

describe('the per-user folder', { skip: probeMissing }, () => {
  let session;
  before(async () => {
    session = await openSession();
  });
  after(async () => {
    await session?.close();
  });

  test('keeps a file the module wrote across a reload of the page', async (t) => {
    const { page, url } = session;
    const ready = 'window.kebzo.log.some((l) => l.startsWith("wprobe: ready"))';
    await page.goto(pageUrl(url, { game: PROBE, scale: '1' }));
    await clickToPlay(page);
    await page.waitFor(ready, { what: 'the probe ready' });
    let log = await page.evaluate('window.kebzo.log.join("\\n")');
    const dir = /wprobe: userdir (-?\d+) \[(.*)\]/.exec(log);
    assert.ok(dir, `the probe did not log its per-user folder:\n${log}`);
    assert.ok(Number(dir[1]) > 0, `GetUserDir failed:\n${log}`);
    assert.match(log, /wprobe: user wrote 0/, 'a fresh browser profile already had the file');
    assert.equal((await page.readFile(dir[2] + 'note.txt'))?.toString(), 'kept across runs');
    if ((await page.evaluate('window.kebzo.persistent')) !== true) {
      t.skip('this build keeps no per-user folder across visits (window.kebzo.persistent is not true)');
      return;
    }
    // The page saves the folder to the browser's storage as it runs: the reload comes once the file is there.
    await page.waitFor(storedFile('/kebzo-tests/web-probe/note.txt'), {
      timeoutMs: 60000,
      what: 'note.txt in the browser storage',
    });

    await page.reload();
    await clickToPlay(page);
    await page.waitFor(ready, { what: 'the probe ready after the reload' });
    log = await page.evaluate('window.kebzo.log.join("\\n")');
    assert.match(log, /wprobe: user found \[kept across runs\]/, `after the reload:\n${log}`);
  });
});

describe('sound in real time', { skip: pageMissing }, () => {
  // The modes: the periodic work cooperative in a plain page, on a thread in a cross-origin isolated one.
  for (const mode of [
    { name: 'cooperative, in a plain page', isolated: false, threaded: false },
    { name: 'threaded, in an isolated page', isolated: true, threaded: true },
  ]) {
    test(`the demo plays sound after the click (${mode.name})`, async (t) => {
      const session = await openSession(undefined, { isolated: mode.isolated });
      try {
        const { page, url } = session;
        await page.goto(pageUrl(url, {}));
        assert.equal(await page.evaluate('window.crossOriginIsolated'), mode.isolated);
        await clickToPlay(page);
        const threaded = await page.evaluate('window.kebzo.threaded');
        if (mode.threaded && threaded !== true) {
          t.skip('this build has no threaded variant (window.kebzo.threaded is false in an isolated page)');
          return;
        }
        assert.equal(threaded, mode.threaded);
        const first = await page.evaluate('window.kebzo.soundSamples');
        assert.equal(typeof first, 'number');
        // Some 0.2 s of sound at the device's rate, pulled after the first look.
        await page.waitFor(`window.kebzo.soundSamples > ${first} + 8192`, { timeoutMs: 60000, what: 'sound pulled' });
        assert.equal(await page.evaluate('window.kebzo.state'), 'running');
      } finally {
        await session.close();
      }
    });
  }
});

describe('a module that traps', { skip: probeMissing }, () => {
  test('shows the crash report', async () => {
    const session = await openSession();
    try {
      const { page, url } = session;
      await page.goto(pageUrl(url, { game: PROBE, scale: '1' }));
      await clickToPlay(page);
      await page.waitFor('window.kebzo.log.some((l) => l.startsWith("wprobe: ready"))', { what: 'the probe ready' });
      await page.evaluate('document.getElementById("kebzo-canvas").focus(), 1');
      await page.keyDown('F9');
      assert.equal(await page.waitForState(['crashed', 'done', 'failed'], 60000), 'crashed');
      assert.equal(await page.evaluate('window.kebzo.exitCode'), 70);
      const report = await page.evaluate('window.kebzo.crashReport');
      assert.ok(typeof report === 'string' && report.trim().length > 0, 'no crash report text');
      const shown = await page.evaluate('(() => { const e = document.getElementById("kebzo-crash"); return e && e.textContent; })()');
      assert.ok(shown, 'no #kebzo-crash element with text');
      assert.ok(shown.includes(report.trim().split('\n')[0]), `the page shows:\n${shown}\nthe report:\n${report}`);
    } finally {
      await session.close();
    }
  });
});
