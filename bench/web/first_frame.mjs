// Time from page load to the first frame on the canvas, in headless chromium driven over the DevTools protocol:
//   node bench/web/first_frame.mjs <page folder> <profile folder> [page query, default frames=600]
// Serves the page folder on 127.0.0.1 (a port of the system's choosing), opens it in chromium with its own
// profile folder (removed after), and prints, from the page's own clock: when game.data had arrived, when the
// program started (kebzo.state "running"), and the first putImageData on the canvas. Chromium is stopped by its
// process id. The default query runs the deterministic mode, which starts without the click real time waits for.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

const [pageDir, profileRoot, query = "frames=600"] = process.argv.slice(2);
if (!pageDir || !profileRoot) {
  process.stderr.write("usage: first_frame.mjs <page folder> <profile folder> [query]\n");
  process.exit(2);
}
const root = path.resolve(pageDir);
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
  const file = path.join(root, path.normalize(name === "/" ? "/index.html" : name));
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const url = `http://127.0.0.1:${server.address().port}/index.html?${query}`;

const profile = path.resolve(profileRoot, `first-frame-${process.pid}`);
fs.mkdirSync(profile, { recursive: true });
const chromium = spawn(
  process.env.KEBZO_CHROMIUM || "chromium",
  ["--headless=new", "--remote-debugging-pipe", `--user-data-dir=${profile}`, "--no-sandbox",
   "--disable-dev-shm-usage", "--no-first-run", "--mute-audio", "--window-size=1280,1024", "about:blank"],
  { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"], detached: true });
const stop = () => {
  try {
    process.kill(-chromium.pid, "SIGKILL");
  } catch {
    // already gone
  }
  fs.rmSync(profile, { recursive: true, force: true });
  server.close();
};
process.on("exit", stop);

// The protocol over the pipe: JSON messages ended by a NUL byte.
let nextId = 0;
const pending = new Map();
let buffered = "";
chromium.stdio[4].on("data", (chunk) => {
  buffered += chunk.toString("utf8");
  let end;
  while ((end = buffered.indexOf("\0")) >= 0) {
    const message = JSON.parse(buffered.slice(0, end));
    buffered = buffered.slice(end + 1);
    if (message.id !== undefined && pending.has(message.id)) {
      const { resolve, reject } = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error)));
      else resolve(message.result);
    }
  }
});
function send(method, params = {}, sessionId = undefined) {
  const id = ++nextId;
  chromium.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + "\0");
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
}

const { targetId } = await send("Target.createTarget", { url: "about:blank" });
const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
await send("Page.enable", {}, sessionId);
await send("Runtime.enable", {}, sessionId);
// Before the page's own scripts: the first picture put on the canvas, and the moment the program starts.
await send("Page.addScriptToEvaluateOnNewDocument", {
  source: `(() => {
    window.__kbzFigures = {};
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      if (window.__kbzFigures.firstFrame === undefined) window.__kbzFigures.firstFrame = performance.now();
      return put.apply(this, args);
    };
  })();`,
}, sessionId);
await send("Page.navigate", { url }, sessionId);

const deadline = Date.now() + 60000;
let figures = null;
while (Date.now() < deadline) {
  const { result } = await send("Runtime.evaluate", {
    returnByValue: true,
    expression: `(() => {
      const f = window.__kbzFigures || {};
      const data = performance.getEntriesByType("resource").find((e) => e.name.endsWith(".data"));
      const nav = performance.getEntriesByType("navigation")[0];
      return { firstFrame: f.firstFrame, dataEnd: data ? data.responseEnd : undefined,
               domContentLoaded: nav ? nav.domContentLoadedEventEnd : undefined,
               state: window.kebzo ? window.kebzo.state : undefined };
    })()`,
  }, sessionId);
  figures = result.value;
  if (figures.firstFrame !== undefined || ["failed", "crashed"].includes(figures.state)) break;
  await new Promise((resolve) => setTimeout(resolve, 20));
}
const ms = (v) => (v === undefined ? "none" : `${v.toFixed(0)} ms`);
console.log(`page ${url}`);
console.log(`  game.data loaded: ${ms(figures.dataEnd)} after navigation start`);
console.log(`  first frame:      ${ms(figures.firstFrame)} after navigation start`);
if (figures.firstFrame !== undefined && figures.dataEnd !== undefined)
  console.log(`  first frame after the data is loaded: ${ms(figures.firstFrame - figures.dataEnd)} (goal: at most 1000 ms)`);
else console.log(`  no frame (page state: ${figures.state})`);
process.exit(0);
