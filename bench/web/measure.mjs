// Measures the page in Debian's headless Chromium: what a first visit
// downloads, the first frame after navigation against a bare page showing
// only that frame, the browser's CPU paused and at the slowest pace the
// pointer sets, frames shown per second and the browser's CPU per frame at
// the fastest pace, and the pace at two pointer positions against the pause
// the rules ask for. Frames are told by the canvas's pixels at each display
// frame.
//
//   node bench/web/measure.mjs        (bench/web/run builds the page first)

import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { ClientHeight, ClientWidth, SiteFolder, openVelmo, wrap } from '../../tests/web/lib/velmo_page.mjs';

const TicksPerSecond = 100;  // USER_HZ of /proc/<pid>/stat

// CPU seconds used so far by the browser: every process started from it.
function browserCpuSeconds(rootPid) {
  const parents = new Map();
  const ticks = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone in between
    }
  }
  let total = 0;
  for (const [pid, own] of ticks) {
    for (let p = pid; p; p = parents.get(p)) {
      if (p === rootPid) {
        total += own;
        break;
      }
    }
  }
  return total / TicksPerSecond;
}

// The rules' pause at a canvas pixel: the pointer's position in picture
// units, Delay = x * 30 * y, then floor(Delay) + 1 microseconds.
function pauseMicroseconds(x, y) {
  const ux = Math.fround(((x - 2) * 15) / 1021.98);
  const uy = Math.fround(((y - 2) * 15) / 384);
  return Math.floor(Math.fround(ux * 30 * uy)) + 1;
}

// Rows of the picture that between them tell every frame from every other
// (checked on the 24 frames); reading just these at each display frame
// costs the page little, so the watching hardly slows what it watches.
const WatchRows = [16, 64, 200, 392, 512, 640];

// Frames shown, one entry per display frame that showed a new one: the
// frame and when (page clock, ms).
async function watchTimed(velmo, durationMs) {
  const samples = await velmo.page.evaluate((duration, rows) => new Promise((done) => {
    const context = document.getElementById('picture').getContext('2d');
    const seen = [];
    const end = performance.now() + duration;
    const look = (time) => {
      const rgb = [];
      for (const y of rows) {
        const pixels = context.getImageData(2, 2 + y, 1014, 1).data;
        for (let x = 0; x < 1014; x += 8) rgb.push(pixels[x * 4], pixels[x * 4 + 1], pixels[x * 4 + 2]);
      }
      seen.push([time, rgb]);
      if (performance.now() < end) requestAnimationFrame(look);
      else done(seen);
    };
    requestAnimationFrame(look);
  }), durationMs, WatchRows);
  const shown = [];
  for (const [time, sample] of samples) {
    const frame = velmo.recogniseSample(sample, WatchRows);
    if (frame !== null && frame !== shown.at(-1)?.frame) shown.push({ frame, time });
  }
  return shown;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const report = [];
const say = (line) => {
  report.push(line);
  console.log(line);
};

// --- Sizes ---
const wasmBytes = statSync(join(SiteFolder, 'velmo.wasm')).size;

// --- First frame after navigation ---
{
  const velmo = await openVelmo({ firstFrameProbe: true });
  await velmo.firstFrameAfterNavigation();
  // Everything a first visit brings in, the offline copy included.
  await velmo.page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
  await sleep(500);
  const asked = velmo.pageRequests();
  console.log(`(requests: ${asked.join(' ')})`);
  const pageBytes = asked.reduce((sum, path) =>
    sum + (statSync(join(SiteFolder, path === '/' ? 'index.html' : path), { throwIfNoEntry: false })?.size ?? 0), 0);
  say(`velmo.wasm: ${wasmBytes} bytes`);
  say(`First visit downloads: ${asked.length} files, ${pageBytes} bytes (${(pageBytes / 1024).toFixed(0)} KiB)`);

  // Cold visits, each in a fresh browser context (its own cache), the page
  // and a bare page showing frame 0 as an <img> taking turns: when the
  // canvas holds frame 0, and when the image is there.
  const runs = 5;
  const times = { page: [], bare: [] };
  for (let i = 0; i < runs; ++i) {
    for (const [name, path] of [['bare', '__harness/bare.html'], ['page', '']]) {
      const context = await velmo.browser.createBrowserContext();
      const page = await context.newPage();
      await velmo.probeFirstFrame(page);
      await page.goto(velmo.server.url + path, { waitUntil: 'domcontentloaded' });
      times[name].push(await velmo.firstFrameAfterNavigation(page));
      await context.close();
    }
  }
  const [page, bare] = [median(times.page), median(times.bare)];
  say(`First frame after navigation (headless Chromium, cold, median of ${runs}): ${page.toFixed(0)} ms; ` +
    `a bare page with frame 0 as an <img>: ${bare.toFixed(0)} ms; ${(page / bare).toFixed(2)} times as long`);
  console.log(`(page: ${times.page.map((t) => t.toFixed(0)).join(' ')} ms; bare: ${times.bare.map((t) => t.toFixed(0)).join(' ')} ms)`);
  await velmo.close();
}

// --- CPU while paused, and at the bottom-right pace ---
{
  const velmo = await openVelmo();
  await velmo.startPaused();
  const pid = velmo.browser.process().pid;
  const seconds = 10;
  let before = browserCpuSeconds(pid);
  await sleep(seconds * 1000);
  const paused = browserCpuSeconds(pid) - before;
  await velmo.type('+');
  await sleep(500);
  before = browserCpuSeconds(pid);
  await sleep(seconds * 1000);
  const playing = browserCpuSeconds(pid) - before;
  say(`Browser CPU over ${seconds} s paused: ${(100 * paused / seconds).toFixed(1)} % of a core; ` +
    `over ${seconds} s playing at the bottom-right pace: ${(100 * playing / seconds).toFixed(1)} %`);
  await velmo.close();
}

// --- Fastest pace ---
{
  const velmo = await openVelmo();
  await velmo.waitForFrame(1);
  await velmo.move(3, 3);  // the smallest pause the pointer sets: 1 microsecond
  await velmo.waitForFrame(wrap((await velmo.currentFrame()) + 1));
  const seconds = 5;
  const shown = await watchTimed(velmo, seconds * 1000);
  const fps = (shown.length - 1) / ((shown.at(-1).time - shown[0].time) / 1000);
  // CPU over the same span without the watching, which reads the canvas.
  const pid = velmo.browser.process().pid;
  const before = browserCpuSeconds(pid);
  await sleep(seconds * 1000);
  const cpu = browserCpuSeconds(pid) - before;
  say(`Fastest pace: ${fps.toFixed(1)} frames shown per second; browser CPU ${(100 * cpu / seconds).toFixed(0)} % of a core, ${(1000 * cpu / (fps * seconds)).toFixed(2)} ms per frame shown`);

  // --- Pace at two pointer positions ---
  for (const [x, y] of [[760, 600], [ClientWidth - 3, ClientHeight - 1]]) {
    await velmo.move(x, y);
    await sleep(500);
    const watched = await watchTimed(velmo, 6000);
    // The display shows one picture per frame, so several of the loop's
    // frames can pass between two it shows: count them by the steps (all
    // forward, fewer than half the loop), and time each second's worth.
    const periods = [];
    let start = watched[0];
    let frames = 0;
    for (let i = 1; i < watched.length; ++i) {
      frames += wrap(watched[i].frame - watched[i - 1].frame);
      if (watched[i].time - start.time >= 1000) {
        periods.push(((watched[i].time - start.time) * 1000) / frames);
        start = watched[i];
        frames = 0;
      }
    }
    const expected = pauseMicroseconds(x, y);
    const errors = periods.map((period) => period - expected);
    say(`Pace with the pointer at (${x}, ${y}): PauseCounts ${expected} us; frame period ${median(periods).toFixed(0)} us ` +
      `(median of ${periods.length} one-second spans), median error ${median(errors) >= 0 ? '+' : ''}${median(errors).toFixed(0)} us ` +
      `(${((100 * median(errors)) / expected).toFixed(1)} %)`);
  }
  await velmo.close();
}
