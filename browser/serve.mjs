// A small static file server on 127.0.0.1, for a person to open the page
// (`./web serve`) and for the tests, which each start their own.
//
//   node browser/serve.mjs [folder] [--port N]     default: build-web/site, port 8013

import { createServer } from 'node:http';
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.jpg': 'image/jpeg',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

// Serves `mounts` (URL prefix → folder, '/' for the root) on 127.0.0.1 at
// `port` (0: any free one). Resolves to { url, requests, close() };
// `requests` lists each path asked for, in order.
export async function startServer(mounts, { port = 0 } = {}) {
  const roots = Object.entries(mounts)
    .map(([prefix, folder]) => [prefix.endsWith('/') ? prefix : `${prefix}/`, resolve(folder)])
    .sort((a, b) => b[0].length - a[0].length);
  const requests = [];
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    requests.push(path);
    const mount = roots.find(([prefix]) => path.startsWith(prefix));
    const file = mount && resolveInside(mount[1], path.slice(mount[0].length));
    const info = file && (await stat(file).catch(() => null));
    const target = info?.isDirectory() ? join(file, 'index.html') : file;
    const found = target && (await stat(target).catch(() => null));
    if (!found?.isFile() || !['GET', 'HEAD'].includes(request.method)) {
      response.writeHead(found ? 405 : 404, { 'Content-Type': 'text/plain' }).end(found ? 'Method not allowed\n' : 'Not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[extname(target)] ?? 'application/octet-stream',
      'Content-Length': found.size,
      'Cache-Control': 'no-cache',
    });
    if (request.method === 'HEAD') response.end();
    else createReadStream(target).pipe(response);
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', done);
  });
  server.keepAliveTimeout = 1000;
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    close: () => new Promise((done) => {
      server.closeAllConnections();
      server.close(() => done());
    }),
  };
}

// The file a request path names inside `root`, never outside it.
function resolveInside(root, relative) {
  const file = normalize(join(root, relative));
  return file === root || file.startsWith(root + sep) ? file : null;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const portAt = args.indexOf('--port');
  const port = portAt >= 0 ? Number(args.splice(portAt, 2)[1]) : 8013;
  const folder = args[0] ?? fileURLToPath(new URL('../build-web/site', import.meta.url));
  const server = await startServer({ '/': folder }, { port });
  console.log(`Serving ${folder} at ${server.url} (Ctrl+C stops)`);
}
