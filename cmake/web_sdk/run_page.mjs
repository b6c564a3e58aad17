// Runs the page's program (kebzo.js, kebzo.wasm) under node, with a game folder or a page's packed game, for
// headless checks of a game built for the web:
//   node run_page.mjs --page <page folder> [--keep <folder>] [-- program arguments...]
//   node run_page.mjs --program <folder of kebzo.js> --game <game folder> [--keep <folder>] [-- arguments...]
// The game is mounted at /game, the working folder, as the page mounts it. With --frames among the arguments the
// run is the page's deterministic mode (--virtual-clock is added, the passes run one per animation frame); the
// exit status is the program's. --keep copies the files the run wrote or changed under /game into a folder.
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";
import { createRequire } from "node:module";

function usage(message) {
  process.stderr.write(`run_page.mjs: ${message}\n`);
  process.exit(2);
}

const argv = process.argv.slice(2);
let pageDir = "";
let programDir = "";
let gameDir = "";
let keepDir = "";
let programArgs = [];
for (let i = 0; i < argv.length; ++i) {
  const arg = argv[i];
  const value = () => (i + 1 < argv.length ? argv[++i] : usage(`${arg} needs a value`));
  if (arg === "--") {
    programArgs = argv.slice(i + 1);
    break;
  } else if (arg === "--page") pageDir = value();
  else if (arg === "--program") programDir = value();
  else if (arg === "--game") gameDir = value();
  else if (arg === "--keep") keepDir = value();
  else usage(`unknown option ${arg}`);
}
if (pageDir !== "") programDir = pageDir;
if (programDir === "" || (pageDir === "" && gameDir === "")) usage("give --page, or --program and --game");
programDir = path.resolve(programDir);

// The game's files: [path under /game, bytes].
function gameFiles() {
  const files = [];
  if (pageDir !== "") {
    // The pack's loader names each file with its place in game.data.
    const loader = fs.readFileSync(path.join(pageDir, "game.data.js"), "utf8");
    const found = /loadPackage\((\{.*?\})\);?\s*$/m.exec(loader);
    if (!found) usage(`no file list in ${path.join(pageDir, "game.data.js")}`);
    const meta = JSON.parse(found[1]);
    const data = fs.readFileSync(path.join(pageDir, "game.data"));
    if (meta.remote_package_size !== undefined && meta.remote_package_size !== data.length)
      usage(`game.data has ${data.length} bytes, its loader says ${meta.remote_package_size}`);
    for (const entry of meta.files) {
      if (!entry.filename.startsWith("/game/") || entry.end < entry.start || entry.end > data.length)
        usage(`game.data.js: bad entry ${JSON.stringify(entry)}`);
      files.push([entry.filename.slice("/game/".length), data.subarray(entry.start, entry.end)]);
    }
  } else {
    const walk = (dir, prefix) => {
      for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
        if (prefix === "" && ["kbz-user", "kbz.log", "kbz-crash.log"].includes(entry.name)) continue;
        const full = path.join(dir, entry.name);
        if (entry.isDirectory()) walk(full, prefix + entry.name + "/");
        else if (entry.isFile()) files.push([prefix + entry.name, fs.readFileSync(full)]);
      }
    };
    walk(path.resolve(gameDir), "");
  }
  return files;
}

const loaded = gameFiles();
const args = [...programArgs];
if (args.includes("--frames") && !args.includes("--virtual-clock")) args.unshift("--virtual-clock");

// What the program finds of a page in node: animation frames, and no document (the canvas is not drawn).
globalThis.requestAnimationFrame = (callback) => setImmediate(() => callback(performance.now()));
globalThis.document = { getElementById: () => null };
// emscripten 3.1.6 loads kebzo.wasm through fetch where there is one, which node's cannot do with a path.
delete globalThis.fetch;

let finished = false;
function finish(code) {
  if (finished) return;
  finished = true;
  if (keepDir !== "") keep();
  process.exitCode = code;
}

function keep() {
  const FS = Module.FS;
  const before = new Map(loaded);
  const visit = (dir, prefix) => {
    for (const name of FS.readdir(dir)) {
      if (name === "." || name === "..") continue;
      const full = dir + "/" + name;
      const mode = FS.stat(full).mode;
      if (FS.isDir(mode)) visit(full, prefix + name + "/");
      else if (FS.isFile(mode)) {
        const bytes = FS.readFile(full);
        const old = before.get(prefix + name);
        if (old !== undefined && Buffer.compare(Buffer.from(old), Buffer.from(bytes)) === 0) continue;
        const target = path.join(keepDir, prefix + name);
        fs.mkdirSync(path.dirname(target), { recursive: true });
        fs.writeFileSync(target, bytes);
      }
    }
  };
  visit("/game", "");
}

const Module = {
  kebzoPassesEnded: false,
  arguments: [],
  print: (text) => process.stdout.write(text + "\n"),
  printErr: (text) => process.stderr.write(text + "\n"),
  preRun: [
    () => {
      const FS = Module.FS;
      FS.mkdir("/game");
      for (const [name, bytes] of loaded) {
        const dir = path.posix.dirname(name);
        if (dir !== ".") FS.mkdirTree("/game/" + dir);
        FS.writeFile("/game/" + name, bytes);
      }
      FS.mkdir("/kbz-user");
    },
  ],
  onRuntimeInitialized: () => {
    Module.FS.chdir("/game");
    try {
      Module.callMain(args);
    } catch (e) {
      if (e instanceof WebAssembly.RuntimeError) {
        process.stderr.write(`run_page.mjs: trap: ${e.message}\n`);
        finish(70);
      } else if (!(e && e.name === "ExitStatus")) {
        throw e;
      }
    }
  },
  // main returns while the frames run the passes: that is no end; exit() after the last pass is.
  quit: (code, toThrow) => {
    if (Module.kebzoPassesEnded || code !== 0) finish(code);
    throw toThrow;
  },
};

process.on("uncaughtException", (e) => {
  if (e && e.name === "ExitStatus") return;
  process.stderr.write(`run_page.mjs: ${e && e.stack ? e.stack : e}\n`);
  finish(e instanceof WebAssembly.RuntimeError ? 70 : 1);
  process.exit();
});
process.on("exit", () => {
  if (!finished) {
    process.stderr.write("run_page.mjs: the program ended without finishing its passes\n");
    process.exitCode = 1;
  }
});

const programFile = path.join(programDir, "kebzo.js");
const source = fs.readFileSync(programFile, "utf8");
const run = vm.runInThisContext(`(function (Module, require, __filename, __dirname) {${source}\n})`, {
  filename: programFile,
});
run(Module, createRequire(programFile), programFile, programDir);
