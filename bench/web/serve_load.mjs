// Loads the page's server (src/viewer/browser/serve.mjs, started as `./web serve` runs
// it) with a mix of good, bad and aborted requests over keep-alive
// connections, and reports requests per second and the server's resident
// memory as it goes: it must stay flat.
//
//   node bench/web/serve_load.mjs [requests] [folder]     default: 100000, build-web/site

import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { Agent, request } from 'node:http';
import { fileURLToPath } from 'node:url';

const total = Number(process.argv[2] ?? 100000);
const folder = process.argv[3] ?? fileURLToPath(new URL('../../build-web/site', import.meta.url));
const serveScript = fileURLToPath(new URL('../../src/viewer/browser/serve.mjs', import.meta.url));
const Connections = 16;

const server = spawn(process.execPath, [serveScript, folder, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((done) => {
  let output = '';
  server.stdout.on('data', (data) => {
    output += data;
    const found = output.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
    if (found) done(new URL(found[0]));
  });
});

function residentMiB() {
  const status = readFileSync(`/proc/${server.pid}/status`, 'latin1');
  return Number(status.match(/VmRSS:\s+(\d+)/)[1]) / 1024;
}

const files = ['/', '/velmo.js', '/velmo.wasm', '/velmo.css', '/favicon.ico',
  ...readdirSync(`${folder}/frames`).map((name) => `/frames/${name}`)];
const bad = ['/%zz', '/%', '/%E0%A4%A', '/../../etc/passwd', '/..%2f..%2fetc%2fpasswd', '/nothing-here',
  `/${'long/'.repeat(400)}path`, '/index.html%00'];

// Request i of the mix: 7 in 10 good, 2 bad (one of them a POST), 1 aborted.
function kindOf(i) {
  const k = i % 10;
  return k < 7 ? 'good' : k < 9 ? 'bad' : 'aborted';
}

const agent = new Agent({ keepAlive: true, maxSockets: Connections });
const counts = { good: 0, bad: 0, aborted: 0, failed: 0 };
const statuses = {};

function send(i) {
  const kind = kindOf(i);
  const path = kind === 'bad' ? bad[i % bad.length] : files[i % files.length];
  const method = kind === 'bad' && i % 20 === 8 ? 'POST' : 'GET';
  return new Promise((done) => {
    const req = request({ host: url.hostname, port: url.port, path, method, agent }, (response) => {
      statuses[response.statusCode] = (statuses[response.statusCode] ?? 0) + 1;
      if (kind === 'aborted') {
        // Gone half-way: the connection with it.
        response.once('data', () => req.destroy());
        response.once('close', done);
        return;
      }
      response.resume();
      response.once('end', done);
    });
    req.on('error', () => {
      if (kind !== 'aborted') ++counts.failed;
      done();
    });
    req.end();
  }).then(() => ++counts[kind]);
}

const samples = [];
let next = 0;
const started = performance.now();
samples.push([0, residentMiB()]);
async function worker() {
  while (next < total) {
    const i = next++;
    await send(i);
    if ((i + 1) % 10000 === 0) samples.push([i + 1, residentMiB()]);
  }
}
await Promise.all(Array.from({ length: Connections }, worker));
const seconds = (performance.now() - started) / 1000;
agent.destroy();
await new Promise((done) => setTimeout(done, 1500));
samples.push(['idle', residentMiB()]);
const alive = server.exitCode === null;
server.kill();

console.log(`Server: ${total} requests (${counts.good} good, ${counts.bad} bad, ${counts.aborted} aborted; ` +
  `${counts.failed} failed) over ${Connections} keep-alive connections in ${seconds.toFixed(1)} s: ` +
  `${(total / seconds).toFixed(0)} requests/s; still running: ${alive ? 'yes' : 'NO'}`);
console.log(`Answers: ${Object.entries(statuses).map(([status, n]) => `${status}: ${n}`).join(', ')}`);
console.log(`Server resident memory (MiB) after n requests: ${samples.map(([n, mib]) => `${n}: ${mib.toFixed(1)}`).join(', ')}`);
