// The page's static server (src/viewer/browser/serve.mjs, as `./web serve` runs it)
// under bad requests, aborted downloads and a shortage of descriptors: each
// gets its own answer, nothing outside the folder is sent, and the page is
// served as before afterwards.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

import { startServer } from '../../src/viewer/browser/serve.mjs';

const ServeScript = fileURLToPath(new URL('../../src/viewer/browser/serve.mjs', import.meta.url));
const Index = '<!doctype html><title>The page</title>\n';
const BigSize = 32 << 20;  // more than the socket buffers hold: a download stays under way

// A site folder with a page, a large file, an icon, and links leading out.
function makeSite(t) {
  const site = mkdtempSync(join(tmpdir(), 'velmo-serve-'));
  t.after(() => rmSync(site, { recursive: true, force: true }));
  writeFileSync(join(site, 'index.html'), Index);
  writeFileSync(join(site, 'big.jpg'), Buffer.alloc(BigSize, 7));
  writeFileSync(join(site, 'favicon.ico'), Buffer.from([0, 0, 1, 0]));
  mkdirSync(join(site, 'frames'));
  writeFileSync(join(site, 'frames', 'inside.txt'), 'inside\n');
  symlinkSync('/etc/passwd', join(site, 'passwd-link'));
  symlinkSync('/etc', join(site, 'etc-link'));
  symlinkSync('frames/inside.txt', join(site, 'inside-link.txt'));
  return site;
}

// Starts `node src/viewer/browser/serve.mjs site --port 0` as ./web serve does, with at
// most `descriptors` open files when given; stopped when the test ends.
async function serve(t, site, { descriptors = null } = {}) {
  const args = [ServeScript, site, '--port', '0'];
  const child = descriptors
    ? spawn('bash', ['-c', `ulimit -n ${descriptors} && exec "$0" "$@"`, process.execPath, ...args])
    : spawn(process.execPath, args);
  let output = '';
  let errors = '';
  child.stderr.on('data', (data) => { errors += data; });
  t.after(() => child.kill());
  const url = await new Promise((done, fail) => {
    child.stdout.on('data', (data) => {
      output += data;
      const found = output.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (found) done(found[0]);
    });
    child.once('exit', (code) => fail(new Error(`the server exited (${code}): ${errors}`)));
  });
  return {
    url,
    port: Number(new URL(url).port),
    running: () => child.exitCode === null && child.signalCode === null,
    descriptors: () => readdirSync(`/proc/${child.pid}/fd`).length,
    errors: () => errors,
  };
}

// Sends `head` as written (no client tidies the path) and reads the answer.
function rawRequest(port, head) {
  return new Promise((done, fail) => {
    const socket = connect(port, '127.0.0.1');
    const chunks = [];
    socket.on('data', (data) => chunks.push(data));
    socket.on('error', fail);
    socket.on('end', () => {
      const text = Buffer.concat(chunks).toString('latin1');
      const [top, ...body] = text.split('\r\n\r\n');
      const [statusLine, ...lines] = top.split('\r\n');
      const headers = Object.fromEntries(lines.map((line) => {
        const colon = line.indexOf(':');
        return [line.slice(0, colon).toLowerCase(), line.slice(colon + 1).trim()];
      }));
      done({ status: Number(statusLine.split(' ')[1]), headers, body: body.join('\r\n\r\n') });
    });
    socket.write(head);
  });
}

const get = (port, target, method = 'GET') =>
  rawRequest(port, `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);

async function expectPageServed(server) {
  assert.ok(server.running(), `the server is still running: ${server.errors()}`);
  const response = await fetch(server.url);
  assert.equal(response.status, 200);
  assert.equal(await response.text(), Index);
}

test('each bad request gets its own answer, nothing from outside the folder, and the server goes on', async (t) => {
  const server = await serve(t, makeSite(t));
  const cases = [
    ['/%zz', 400],
    ['/%', 400],
    ['/%E0%A4%A', 400],
    ['/index.html%00.jpg', 400],
    ['*', 400],
    ['/../../etc/passwd', 404],
    ['/..%2f..%2fetc%2fpasswd', 404],
    ['/%2e%2e/%2e%2e/etc/passwd', 404],
    ['//etc/passwd', 404],
    ['http://elsewhere/etc/passwd', 404],
    ['/passwd-link', 404],
    ['/etc-link/passwd', 404],
    ['/index.html/', 404],
    ['/frames', 301],
    ['/inside-link.txt', 200],
    [`/${'a'.repeat(20000)}`, 431],
  ];
  for (const [target, status] of cases) {
    const answer = await get(server.port, target);
    assert.equal(answer.status, status, `${target.slice(0, 40)}: ${answer.status}`);
    assert.doesNotMatch(answer.body, /root:/, target);
  }
  // A folder without its slash: to the folder with it, on this server.
  for (const target of ['/frames', '//frames', '/frames?x=1']) {
    assert.equal((await get(server.port, target)).headers.location, '/frames/', target);
  }
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS']) {
    const answer = await get(server.port, '/', method);
    assert.equal(answer.status, 405, method);
    assert.equal(answer.headers.allow, 'GET, HEAD', method);
  }
  const garbage = await rawRequest(server.port, 'HELLO THERE\r\n\r\n');
  assert.equal(garbage.status, 400);
  await expectPageServed(server);
});

test('answers carry their type and nosniff: the icon as an icon', async (t) => {
  const server = await serve(t, makeSite(t));
  for (const [target, type] of [['/favicon.ico', 'image/x-icon'], ['/', 'text/html; charset=utf-8'],
    ['/frames/inside.txt', 'text/plain; charset=utf-8'], ['/nothing-here', 'text/plain; charset=utf-8']]) {
    const answer = await get(server.port, target);
    assert.equal(answer.headers['content-type'], type, target);
    assert.equal(answer.headers['x-content-type-options'], 'nosniff', target);
  }
  assert.equal((await get(server.port, '/', 'POST')).headers['x-content-type-options'], 'nosniff');
});

// Starts downloading `path` and stops reading at once: the server's side of
// the download stays under way until the socket goes.
function stalledDownload(port, path) {
  return new Promise((done) => {
    const socket = connect(port, '127.0.0.1');
    socket.once('data', (data) => {
      socket.pause();
      done({ socket, status: Number(data.toString('latin1').split(' ')[1]) });
    });
    socket.once('error', () => done({ socket, status: null }));
    socket.once('close', () => done({ socket, status: null }));
    socket.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`);
  });
}

async function waitUntil(condition, what, timeoutMs = 10000) {
  const end = performance.now() + timeoutMs;
  while (!condition()) {
    if (performance.now() > end) assert.fail(what());
    await sleep(50);
  }
}

test('an aborted download closes its file', async (t) => {
  const server = await serve(t, makeSite(t));
  await expectPageServed(server);
  const before = server.descriptors();
  for (let i = 0; i < 20; ++i) {
    const download = await stalledDownload(server.port, '/big.jpg');
    assert.equal(download.status, 200);
    download.socket.destroy();
  }
  await waitUntil(() => server.descriptors() <= before,
    () => `${server.descriptors()} descriptors open, ${before} before the downloads`);
  await expectPageServed(server);
});

test('out of descriptors, a download fails alone and the server goes on', async (t) => {
  const server = await serve(t, makeSite(t), { descriptors: 48 });
  const downloads = [];
  t.after(() => downloads.forEach(({ socket }) => socket.destroy()));
  for (let i = 0; i < 40; ++i) downloads.push(await stalledDownload(server.port, '/big.jpg'));
  const statuses = downloads.map(({ status }) => status);
  assert.ok(statuses.includes(200), statuses.join(' '));
  assert.ok(statuses.some((status) => status !== 200), `some download must have run out: ${statuses.join(' ')}`);
  assert.ok(server.running(), `the server is still running: ${server.errors()}`);
  downloads.forEach(({ socket }) => socket.destroy());
  // Served again once the descriptors are back.
  await waitUntil(() => server.descriptors() < 30, () => `${server.descriptors()} descriptors still open`);
  await expectPageServed(server);
});

test('keeps a record of requests only when asked to', async (t) => {
  const site = makeSite(t);
  for (const record of [false, true]) {
    const server = await startServer({ '/': site }, { record });
    t.after(() => server.close());
    for (const path of ['/', '/%zz', '/frames/inside.txt']) await (await fetch(server.url + path.slice(1))).arrayBuffer();
    assert.deepEqual(server.requests, record ? ['/', '/frames/inside.txt'] : undefined, `record: ${record}`);
  }
});
