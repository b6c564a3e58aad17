#!/usr/bin/env node
// A static file server for the web page on 127.0.0.1 only: serve.mjs [--isolated] [--port N] DIR
//   --isolated  send the cross-origin isolation headers (the threaded mode needs them)
//   --port N    the port (default 8080; 0 picks a free one). The first line printed is "serving http://127.0.0.1:PORT/".
// GET and HEAD only; nothing outside DIR is served; every answer carries Cache-Control: no-store.
import { createServer } from 'node:http';
import { createReadStream, realpathSync, statSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.htm': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.dll': 'application/octet-stream',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.gif': 'image/gif',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
  '.wav': 'audio/wav',
  '.ogg': 'audio/ogg',
  '.txt': 'text/plain; charset=utf-8',
  '.ini': 'text/plain; charset=utf-8',
  '.md': 'text/plain; charset=utf-8',
  '.zip': 'application/zip',
};

function usage(message) {
  if (message) process.stderr.write(`serve.mjs: ${message}\n`);
  process.stderr.write('usage: serve.mjs [--isolated] [--port N] DIR\n');
  process.exit(2);
}

function parseArgs(argv) {
  const options = { isolated: false, port: 8080, dir: null };
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    if (arg === '--isolated') {
      options.isolated = true;
    } else if (arg === '--port') {
      const value = argv[++i];
      if (value === undefined || !/^\d+$/.test(value) || Number(value) > 65535) usage(`bad port '${value ?? ''}'`);
      options.port = Number(value);
    } else if (arg === '--help' || arg === '-h') {
      usage();
    } else if (arg.startsWith('-')) {
      usage(`unknown option '${arg}'`);
    } else if (options.dir === null) {
      options.dir = arg;
    } else {
      usage('one folder only');
    }
  }
  if (options.dir === null) usage('no folder given');
  return options;
}

// The file a request path names, or null when it lies outside root (after following links) or does not exist.
export function resolveInside(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  let file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
  let real;
  try {
    real = realpathSync(file);
  } catch {
    return null;
  }
  if (real !== root && !real.startsWith(root + path.sep)) return null;
  let stat = statSync(real);
  if (stat.isDirectory()) {
    file = path.join(real, 'index.html');
    try {
      real = realpathSync(file);
      stat = statSync(real);
    } catch {
      return null;
    }
    if (!real.startsWith(root + path.sep) || !stat.isFile()) return null;
  } else if (!stat.isFile()) {
    return null;
  }
  return { file: real, size: stat.size };
}

export async function startServer({ dir, port = 0, isolated = false }) {
  const root = realpathSync(dir);
  if (!statSync(root).isDirectory()) throw new Error(`${dir} is not a folder`);
  const server = createServer((req, res) => {
    const headers = { 'Cache-Control': 'no-store' };
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      headers['Cross-Origin-Resource-Policy'] = 'same-origin';
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { ...headers, Allow: 'GET, HEAD', 'Content-Type': 'text/plain; charset=utf-8' });
      res.end('method not allowed\n');
      return;
    }
    const urlPath = (req.url || '/').split(/[?#]/, 1)[0];
    const found = urlPath.startsWith('/') ? resolveInside(root, urlPath) : null;
    if (found === null) {
      res.writeHead(404, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' });
      res.end(req.method === 'HEAD' ? undefined : 'not found\n');
      return;
    }
    const type = MIME[path.extname(found.file).toLowerCase()] || 'application/octet-stream';
    res.writeHead(200, { ...headers, 'Content-Type': type, 'Content-Length': found.size });
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    const stream = createReadStream(found.file);
    stream.on('error', () => res.destroy());
    stream.pipe(res);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return server;
}

const invoked = process.argv[1] ? pathToFileURL(realpathSync(process.argv[1])).href : '';
if (import.meta.url === invoked) {
  const options = parseArgs(process.argv.slice(2));
  startServer(options).then(
    (server) => {
      process.stdout.write(`serving http://127.0.0.1:${server.address().port}/\n`);
    },
    (error) => {
      process.stderr.write(`serve.mjs: ${error.message}\n`);
      process.exit(1);
    },
  );
}
