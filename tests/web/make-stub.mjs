// Assembles the stand-in page (stub/) in build-web/stub-page, with the scripted demo's native results in ref/:
// KEBZO_WEB_PAGE=build-web/stub-page runs the browser tests against it while no web build is at hand.
import { cpSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { NATIVE_DIR, ROOT, runNative, scratchDir } from './support.mjs';

const out = path.join(ROOT, 'build-web/stub-page');
rmSync(out, { recursive: true, force: true });
mkdirSync(path.join(out, 'ref'), { recursive: true });
mkdirSync(path.join(out, 'kbz-test/probe'), { recursive: true });
cpSync(path.join(ROOT, 'tests/web/stub'), out, { recursive: true });
// Empty stand-ins for the host's files, so that a package made from this page is complete in shape.
for (const name of ['kebzo.js', 'kebzo.wasm']) writeFileSync(path.join(out, name), '');
const scratch = scratchDir('stub');
const game = path.join(scratch.dir, 'demo');
cpSync(path.join(NATIVE_DIR, 'games/demo'), game, { recursive: true });
const run = runNative(
  ['--frames', '600', '--input', 'demo-input.txt', '--screenshot', 'shot.png', '--audio-out', 'audio.wav'],
  game,
);
if (run.status !== 0) throw new Error(`the native demo run failed: ${run.err}`);
cpSync(path.join(game, 'shot.png'), path.join(out, 'ref/shot.png'));
cpSync(path.join(game, 'audio.wav'), path.join(out, 'ref/audio.wav'));
scratch.remove();
console.log(`stand-in page: ${out}`);
