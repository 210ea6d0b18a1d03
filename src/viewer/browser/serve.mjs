// A small static file server on 127.0.0.1, for a person to open the page
// (`./web serve`) and for the tests, which each start their own.
//
//   node src/viewer/browser/serve.mjs [folder] [--port N]     default: build-web/site, port 8013 (0: any free one)
//
// Any page open in the person's browser can send it requests, so a bad one
// gets an answer of its own and never ends the server: a malformed path is
// a 400, a file that cannot be opened fails that one response, and nothing
// outside the served folders is ever sent, links leading out included.

import { createServer } from 'node:http';
import { open, realpath, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { pipeline } from 'node:stream';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.jpg': 'image/jpeg',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

const METHODS = ['GET', 'HEAD'];

// Serves `mounts` (URL prefix → folder, '/' for the root) on 127.0.0.1 at
// `port` (0: any free one). Resolves to { url, close() }, and with `record`
// also `requests`, the path of each request in order; without it the server
// keeps nothing per request.
export async function startServer(mounts, { port = 0, record = false } = {}) {
  const roots = await Promise.all(Object.entries(mounts).map(async ([prefix, folder]) =>
    [prefix.endsWith('/') ? prefix : `${prefix}/`, await realpath(folder)]));
  roots.sort((a, b) => b[0].length - a[0].length);
  const requests = record ? [] : null;
  const server = createServer((request, response) => {
    answer(request, response, roots, requests).catch((error) => fail(response, error));
  });
  await new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', done);
  });
  // Once listening, a failure to take a connection (out of descriptors)
  // costs that connection, not the server.
  server.on('error', (error) => console.error(`serve.mjs: ${error.message}`));
  server.keepAliveTimeout = 1000;
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    ...(record ? { requests } : {}),
    close: () => new Promise((done) => {
      server.closeAllConnections();
      server.close(() => done());
    }),
  };
}

async function answer(request, response, roots, requests) {
  response.setHeader('X-Content-Type-Options', 'nosniff');
  if (!METHODS.includes(request.method)) {
    reply(response, 405, 'Method not allowed', { Allow: METHODS.join(', ') });
    return;
  }
  const path = requestPath(request.url);
  if (path === null) {
    reply(response, 400, 'Bad request');
    return;
  }
  requests?.push(path);
  const mount = roots.find(([prefix]) => path.startsWith(prefix) || `${path}/` === prefix);
  if (!mount) {
    reply(response, 404, 'Not found');
    return;
  }
  const found = path.startsWith(mount[0]) ? await findFile(mount[1], path.slice(mount[0].length)) : { directory: true };
  if (found.directory) {
    // Relative links inside resolve against the folder only with its slash.
    // One leading slash: '//name/' would send the browser to another host.
    const folder = path.replace(/^\/+/, '').split('/').map(encodeURIComponent).join('/');
    reply(response, 301, 'Moved', { Location: `/${folder}/` });
    return;
  }
  if (!found.file) {
    reply(response, 404, 'Not found');
    return;
  }
  await sendFile(request, response, found.file);
}

// The decoded path of a request target, or null when it cannot be one: a
// bad escape, a NUL byte, or a target neither a path nor a URL.
function requestPath(target) {
  let url;
  try {
    // Kept as sent: '//x' is a path here, not another host.
    url = new URL(target.startsWith('/') ? `http://host${target}` : target);
    const path = decodeURIComponent(url.pathname);
    return path.startsWith('/') && !path.includes('\0') ? path : null;
  } catch {
    return null;
  }
}

// The file `relative` names inside `root` once every link is followed, or
// { directory } for a folder asked for without its slash: never anything
// outside `root`.
async function findFile(root, relative) {
  const named = inside(root, normalize(join(root, relative)));
  const real = named && (await realpath(named).catch(() => null));
  if (!real || !inside(root, real)) return {};
  const info = await stat(real).catch(() => null);
  if (!info?.isDirectory()) return { file: real };
  if (relative !== '' && !relative.endsWith('/')) return { directory: true };
  const index = await realpath(join(real, 'index.html')).catch(() => null);
  return index && inside(root, index) ? { file: index } : {};
}

function inside(root, file) {
  return file === root || file.startsWith(root.endsWith(sep) ? root : root + sep) ? file : null;
}

// Streams the file from one open descriptor, which is closed however the
// response ends: sent whole, aborted by the client, or failed.
async function sendFile(request, response, file) {
  let handle;
  try {
    handle = await open(file, 'r');
  } catch (error) {
    // Gone since it was found (a rebuild), or out of descriptors.
    if (error.code === 'ENOENT' || error.code === 'ENOTDIR') reply(response, 404, 'Not found');
    else if (error.code === 'EMFILE' || error.code === 'ENFILE') reply(response, 503, 'Busy, try again', { 'Retry-After': '1' });
    else reply(response, 500, 'Cannot read the file');
    return;
  }
  let streaming = false;
  try {
    const info = await handle.stat();
    if (!info.isFile()) {
      reply(response, 404, 'Not found');
      return;
    }
    const tag = `"${info.ino.toString(36)}-${info.size.toString(36)}-${Math.floor(info.mtimeMs).toString(36)}"`;
    const headers = {
      'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-cache',
      ETag: tag,
    };
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, headers).end();
      return;
    }
    response.writeHead(200, { ...headers, 'Content-Length': info.size });
    if (request.method === 'HEAD' || info.size === 0) {
      response.end();
      return;
    }
    streaming = true;
    // The size just sent, even should the file grow meanwhile.
    const stream = handle.createReadStream({ start: 0, end: info.size - 1 });
    pipeline(stream, response, (error) => {
      if (error) response.destroy();
    });
  } finally {
    if (!streaming) await handle.close();
  }
}

function reply(response, status, text, headers = {}) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
  response.end(`${text}\n`);
}

// Whatever else goes wrong answers this request only.
function fail(response, error) {
  console.error(`serve.mjs: ${error.stack ?? error}`);
  if (response.headersSent) response.destroy();
  else reply(response, 500, 'Internal error');
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const portAt = args.indexOf('--port');
  const port = portAt >= 0 ? Number(args.splice(portAt, 2)[1]) : 8013;
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node src/viewer/browser/serve.mjs [folder] [--port N]');
    process.exit(2);
  }
  const folder = args[0] ?? fileURLToPath(new URL('../../../build-web/site', import.meta.url));
  const server = await startServer({ '/': folder }, { port });
  console.log(`Serving ${folder} at ${server.url} (Ctrl+C stops)`);
}
