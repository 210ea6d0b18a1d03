// Velmo's page in Debian's headless Chromium, served by the test's own
// server on 127.0.0.1: opened, steered with real key presses, pointer and
// touch input, and watched through screenshots of the canvas, whose
// frames are told apart by their pixels.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import { startServer } from '../../../src/viewer/browser/serve.mjs';
import { decodePng } from './png.mjs';

export const FrameCount = 24;
export const ClientWidth = 1018;
export const ClientHeight = 736;
export const Border = 2;
export const VisibleWidth = ClientWidth - 2 * Border;
export const VisibleHeight = ClientHeight - Border;

const here = (path) => fileURLToPath(new URL(path, import.meta.url));
export const SiteFolder = process.env.VELMO_SITE ?? here('../../../build-web/site');
const HarnessFolder = here('../harness');
const ChromiumPath = process.env.VELMO_CHROMIUM ?? '/usr/bin/chromium';

// Every eighth pixel of the picture tells each frame from every other.
const SampleStep = 8;

export function wrap(frame) {
  return ((frame % FrameCount) + FrameCount) % FrameCount;
}

// Starts a server and a browser of its own, and opens the page. Everything is
// stopped by close(), which the tests register with t.after.
//
// With `holdFrames`, the requests for frames 1 .. 23 wait until
// releaseFrames(): what the page shows while they load can be watched.
//
// With `brokenFrames` (frame numbers), those frames are answered 404 Not
// Found until mendFrames().
//
// With `firstFrameProbe`, the page is watched from its first display frame
// for frame 0: see firstFrameAfterNavigation().
//
// `site` serves another copy of the page than the build's.
//
// `device` opens it on another screen than a desktop's: puppeteer's
// viewport ({ width, height, deviceScaleFactor, isMobile, hasTouch }).
//
// With `watchEvents`, window.velmoEvents lists each event the module took
// from the page, as [kind, x, y] (viewer/browser/page_event.h).
//
// With `watchDrawn`, each picture the page draws on the canvas is noted as
// it draws it: see drawnFrames().
export async function openVelmo({
  scale = 1, holdFrames = false, brokenFrames = [], firstFrameProbe = false, site = SiteFolder,
  device = null, watchEvents = false, watchDrawn = false,
} = {}) {
  const server = await startServer({ '/': site, '/__harness/': HarnessFolder }, { record: true });
  const profile = mkdtempSync(join(tmpdir(), 'velmo-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: ChromiumPath,
    headless: true,
    userDataDir: profile,
    // As root Chromium runs only without its sandbox; the machine has no
    // network, so nothing that would reach for one.
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--force-color-profile=srgb', '--window-size=1200,900',
      // A desktop's mouse, which headless Chromium leaves out (it reports
      // no pointer and no hover); a touch screen's emulation overrides it.
      '--blink-settings=primaryPointerType=4,availablePointerTypes=4,primaryHoverType=2,availableHoverTypes=2'],
    defaultViewport: device ?? { width: 1100, height: 860, deviceScaleFactor: scale },
  });
  const session = new VelmoPage(server, browser, profile, device?.deviceScaleFactor ?? scale);
  try {
    await session.loadReferences();
    session.page = await browser.newPage();
    session.page.on('pageerror', (error) => session.errors.push(error.message));
    if (holdFrames) await session.holdFrames();
    if (brokenFrames.length > 0) await session.breakFrames(brokenFrames);
    if (firstFrameProbe) await session.probeFirstFrame();
    if (watchEvents) await session.page.evaluateOnNewDocument(watchModuleEvents);
    if (watchDrawn) {
      await session.page.evaluateOnNewDocument(noteDrawnPictures, Border, VisibleWidth, VisibleHeight, SampleStep, ClientWidth);
    }
    session.firstRequest = server.requests.length;
    await session.page.goto(server.url, { waitUntil: 'domcontentloaded' });
    // The page's script (async, it may come after the document) has taken
    // over: it has fitted the window to the screen and started the run.
    await session.page.waitForFunction(() => window.velmoEarly?.taken === true, { timeout: 10000 });
    session.box = await session.page.$eval('#picture', (canvas) => {
      const box = canvas.getBoundingClientRect();
      return { x: box.left, y: box.top, width: box.width, height: box.height };
    });
  } catch (error) {
    await session.close();
    throw error;
  }
  return session;
}

// Sampled reference pixels of every frame, decoded by the browser once per
// test file.
let references = null;

// The script (and its arguments) that watches the canvas at each display
// frame for frame 0 and sets window.velmoFirstFrame to the page's clock
// (which starts at navigation) when it holds it: a few hundred of its pixels
// are read each time. A page showing frame 0 as an <img id="picture"> counts
// at the display frame after the image has loaded and decoded.
function frameZeroProbe() {
  const points = [];
  const expected = [];
  for (let i = 0, y = 0; y < VisibleHeight; y += SampleStep * 8) {
    for (let x = 0; x < VisibleWidth; x += SampleStep * 8) {
      i = ((y / SampleStep) * Math.ceil(VisibleWidth / SampleStep) + x / SampleStep) * 3;
      points.push([Border + x, Border + y]);
      expected.push([...references[0].subarray(i, i + 3)]);
    }
  }
  const probe = (points, expected) => {
    const look = () => {
      const picture = document.getElementById('picture');
      if (picture instanceof HTMLImageElement && picture.complete && picture.naturalWidth > 0) {
        // Loaded; shown once decoded, in the display frame after that.
        window.velmoImageLoaded ??= performance.now();
        picture.decode().then(() => requestAnimationFrame(() => {
          window.velmoFirstFrame ??= performance.now();
        }));
        return;
      }
      if (picture instanceof HTMLCanvasElement) {
        // Only the rows of the points: reading the whole canvas at each
        // display frame would slow down the page it watches.
        const context = picture.getContext('2d');
        const rows = new Map();
        const row = (y) => rows.get(y) ?? rows.set(y, context.getImageData(0, y, picture.width, 1).data).get(y);
        const same = points.every(([x, y], i) => [0, 1, 2].every((c) =>
          Math.abs(row(y)[x * 4 + c] - expected[i][c]) <= 2));
        if (same) {
          window.velmoFirstFrame = performance.now();
          return;
        }
      }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  };
  return [probe, points, expected];
}

// Runs in the page before its scripts: notes what the module takes from
// the page through its velmo_take_event import.
function watchModuleEvents() {
  window.velmoEvents = [];
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async function (module, imports) {
    let memory = null;
    const take = imports.env.velmo_take_event;
    imports.env.velmo_take_event = (address) => {
      const taken = take(address);
      if (taken) {
        const event = new DataView(memory.buffer, address, 12);
        window.velmoEvents.push([0, 4, 8].map((offset) => event.getInt32(offset, true)));
      }
      return taken;
    };
    const made = await instantiate.call(this, module, imports);
    memory = (made.instance ?? made).exports.memory;
    return made;
  };
}

// Runs in the page before its scripts: after each picture drawn on the
// canvas, notes the canvas's pixels at the sampling points
// (window.velmoDrawn, base64), as watch() reads them. A picture drawn again
// (the canvas refilled) is not noted twice.
function noteDrawnPictures(border, width, height, step, clientWidth) {
  window.velmoDrawn = [];
  let last = null;
  const drawImage = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (picture, ...rest) {
    drawImage.call(this, picture, ...rest);
    if (this.canvas.id !== 'picture' || picture === last) return;
    last = picture;
    const k = this.canvas.width / clientWidth;
    const rgb = new Uint8Array(Math.ceil(width / step) * Math.ceil(height / step) * 3);
    let i = 0;
    for (let y = 0; y < height; y += step) {
      const pixels = this.getImageData(border * k, (border + y) * k, width * k, 1).data;
      for (let x = 0; x < width; x += step) {
        rgb[i++] = pixels[x * k * 4];
        rgb[i++] = pixels[x * k * 4 + 1];
        rgb[i++] = pixels[x * k * 4 + 2];
      }
    }
    let text = '';
    for (let j = 0; j < rgb.length; j += 8192) text += String.fromCharCode.apply(null, rgb.subarray(j, j + 8192));
    window.velmoDrawn.push(btoa(text));
  };
}

class VelmoPage {
  constructor(server, browser, profile, scale) {
    this.server = server;
    this.browser = browser;
    this.profile = profile;
    this.scale = scale;
    this.errors = [];
  }

  // The paths the page asked the server for, in order (not the tests' own).
  pageRequests() {
    return this.server.requests.slice(this.firstRequest).filter((path) => !path.startsWith('/__harness/'));
  }

  async close() {
    await this.browser.close().catch(() => {});
    await this.server.close();
    rmSync(this.profile, { recursive: true, force: true });
  }

  async holdFrames() {
    const held = [];
    let released = false;
    await this.page.setRequestInterception(true);
    this.page.on('request', (request) => {
      const later = /frame_(0[1-9]|1\d|2\d)\.jpg$/.test(request.url());
      if (later && !released) held.push(request);
      else request.continue();
    });
    this.releaseFrames = () => {
      released = true;
      for (const request of held.splice(0)) request.continue();
    };
  }

  async breakFrames(frames) {
    const broken = new Set(frames.map((frame) => `frame_${String(frame).padStart(2, '0')}.jpg`));
    await this.page.setRequestInterception(true);
    this.page.on('request', (request) => {
      if (broken.has(request.url().split('/').pop())) {
        request.respond({ status: 404, contentType: 'text/plain', body: 'Not found\n' });
      } else {
        request.continue();
      }
    });
    this.mendFrames = () => broken.clear();
  }

  // Looks at the canvas at every display frame from the start of the page
  // until it holds frame 0, and notes when (the page's clock starts at
  // navigation). Reads a few hundred of its pixels each time.
  async probeFirstFrame(page = this.page) {
    await page.evaluateOnNewDocument(...frameZeroProbe());
  }

  async firstFrameAfterNavigation(page = this.page) {
    await page.waitForFunction(() => window.velmoFirstFrame !== undefined, { timeout: 10000 });
    return page.evaluate(() => window.velmoFirstFrame);
  }

  async loadReferences() {
    if (references) return;
    const harness = await this.browser.newPage();
    await harness.goto(`${this.server.url}__harness/`);
    const samples = await harness.evaluate(
      (count, width, height, step) => sampleFrames(count, width, height, step),
      FrameCount, VisibleWidth, VisibleHeight, SampleStep);
    references = samples.map((text) => Buffer.from(text, 'base64'));
    await harness.close();
  }

  // The whole of frame `index` as the browser decodes its JPEG, RGBA, the
  // visible part only. Opens a second tab for a moment: call it while the
  // page is paused or has ended.
  async referenceFrame(index) {
    const harness = await this.browser.newPage();
    await harness.goto(`${this.server.url}__harness/`);
    const text = await harness.evaluate((i, w, h) => wholeFrame(i, w, h), index, VisibleWidth, VisibleHeight);
    await harness.close();
    await this.page.bringToFront();
    return Buffer.from(text, 'base64');
  }

  // --- What the screen shows ---

  // The canvas as it is on screen, in device pixels.
  async screenshot() {
    const png = await this.page.screenshot({
      type: 'png',
      optimizeForSpeed: true,
      clip: { x: this.box.x, y: this.box.y, width: ClientWidth, height: ClientHeight },
      // The canvas lies inside the screen; taking more would reset a touch
      // screen's emulation to a mouse's for the rest of the test.
      captureBeyondViewport: false,
    });
    return decodePng(Buffer.from(png));
  }

  // The frame a screenshot shows: the closest by the sampled pixels, or
  // null if none is close (nothing drawn yet, or no frame at all).
  recognise(shot) {
    const s = this.scale;
    const sample = new Uint8Array(references[0].length);
    let i = 0;
    for (let y = 0; y < VisibleHeight; y += SampleStep) {
      const row = (Border + y) * s * shot.width;
      for (let x = 0; x < VisibleWidth; x += SampleStep, i += 3) {
        const at = (row + (Border + x) * s) * 4;
        sample[i] = shot.rgba[at];
        sample[i + 1] = shot.rgba[at + 1];
        sample[i + 2] = shot.rgba[at + 2];
      }
    }
    return this.recogniseSample(sample);
  }

  // The frame whose sampled pixels are closest to `sample`, if close; with
  // `rows`, the sample holds only those of the sampled rows (y multiples of
  // the sampling step).
  recogniseSample(sample, rows = null) {
    const perRow = Math.ceil(VisibleWidth / SampleStep) * 3;
    const compared = rows ? rows.map((y) => (y / SampleStep) * perRow) : [0];
    const span = rows ? perRow : references[0].length;
    let best = null;
    let bestDifference = Infinity;
    references.forEach((reference, frame) => {
      let difference = 0;
      compared.forEach((start, k) => {
        for (let i = 0; i < span; ++i) difference += Math.abs(sample[k * span + i] - reference[start + i]);
      });
      if (difference < bestDifference) {
        bestDifference = difference;
        best = frame;
      }
    });
    // Off by a level or so on average at most: a decoder's rounding, not another picture.
    return bestDifference / (span * compared.length) < 1 ? best : null;
  }

  async currentFrame() {
    return this.recognise(await this.screenshot());
  }

  // Waits until `frame` is on screen.
  async waitForFrame(frame, timeoutMs = 10000) {
    const end = performance.now() + timeoutMs;
    while (performance.now() < end) {
      if ((await this.currentFrame()) === frame) return true;
    }
    return false;
  }

  // The frame on screen once it has stayed for `quietMs`; null if the
  // screen never settles within the timeout.
  async settledFrame(quietMs = 300, timeoutMs = 10000) {
    const end = performance.now() + timeoutMs;
    let frame = await this.currentFrame();
    let since = performance.now();
    while (performance.now() < end) {
      const now = await this.currentFrame();
      if (now !== frame) {
        frame = now;
        since = performance.now();
      } else if (frame !== null && performance.now() - since >= quietMs) {
        return frame;
      }
    }
    return null;
  }

  // The distinct frames seen one after another, until `count` of them or
  // the timeout.
  async record(count, timeoutMs = 10000) {
    const seen = [];
    const end = performance.now() + timeoutMs;
    while (seen.length < count && performance.now() < end) {
      const frame = await this.currentFrame();
      if (frame !== null && frame !== seen.at(-1)) seen.push(frame);
    }
    return seen;
  }

  // The distinct frames the page has drawn on the canvas, in order, from
  // the start (openVelmo's `watchDrawn`); with `count`, once it has drawn
  // that many (a timeout throws).
  async drawnFrames(count = 0, timeoutMs = 10000) {
    const frames = [];
    const end = performance.now() + timeoutMs;
    for (let taken = 0; ;) {
      for (const sample of await this.page.evaluate((n) => window.velmoDrawn.slice(n), taken)) {
        const frame = this.recogniseSample(Buffer.from(sample, 'base64'));
        if (frame !== frames.at(-1)) frames.push(frame);
        ++taken;
      }
      if (frames.length >= count) return frames;
      await this.page.waitForFunction((n) => window.velmoDrawn.length > n,
        { timeout: Math.max(1, end - performance.now()) }, taken);
    }
  }

  // The distinct frames the canvas holds at each display frame for
  // `durationMs`, for paces faster than screenshots can follow: read from
  // the canvas's pixels at the sampling points, recognised here.
  async watch(durationMs) {
    const samples = await this.page.evaluate((duration, border, width, height, step, clientWidth) => new Promise((done) => {
      const canvas = document.getElementById('picture');
      const context = canvas.getContext('2d');
      // Device pixels a picture pixel in the canvas's own pixels: the
      // screen's density, whatever size the canvas shows at.
      const k = canvas.width / clientWidth;
      const seen = [];
      const end = performance.now() + duration;
      const look = () => {
        const rgb = new Uint8Array(Math.ceil(width / step) * Math.ceil(height / step) * 3);
        let i = 0;
        for (let y = 0; y < height; y += step) {
          // The sampled rows alone: a dense screen's whole canvas is many times more.
          const pixels = context.getImageData(border * k, (border + y) * k, width * k, 1).data;
          for (let x = 0; x < width; x += step) {
            const at = x * k * 4;
            rgb[i++] = pixels[at];
            rgb[i++] = pixels[at + 1];
            rgb[i++] = pixels[at + 2];
          }
        }
        let text = '';
        for (let j = 0; j < rgb.length; j += 8192) text += String.fromCharCode.apply(null, rgb.subarray(j, j + 8192));
        seen.push(btoa(text));
        if (performance.now() < end) requestAnimationFrame(look);
        else done(seen);
      };
      requestAnimationFrame(look);
    }), durationMs, Border, VisibleWidth, VisibleHeight, SampleStep, ClientWidth);
    const frames = [];
    for (const sample of samples) {
      const frame = this.recogniseSample(Buffer.from(sample, 'base64'));
      if (frame !== null && frame !== frames.at(-1)) frames.push(frame);
    }
    return frames;
  }

  // --- Steering ---

  async type(text) {
    await this.page.keyboard.type(text);
  }

  async press(key) {
    await this.page.keyboard.press(key);
  }

  // Canvas pixel (x, y) on the page; any position, off the canvas too.
  at(x, y) {
    return { x: this.box.x + x + 0.5, y: this.box.y + y + 0.5 };
  }

  async move(x, y) {
    const p = this.at(x, y);
    await this.page.mouse.move(p.x, p.y);
    this.pointer = p;
  }

  // A click where move() left the pointer. The page reads the time of a
  // press from the event, which says when it happened: `pressedAt` (ms
  // since 1970), now unless given, so two clicks can be as quick as a
  // person's however slowly a busy machine passes them on. Returns the
  // time of the press.
  async click(pressedAt = Date.now()) {
    if (!this.pointer) throw new Error('click: move the pointer first');
    this.input ??= await this.page.createCDPSession();
    for (const type of ['mousePressed', 'mouseReleased']) {
      await this.input.send('Input.dispatchMouseEvent', {
        type, ...this.pointer, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1,
        timestamp: pressedAt / 1000,
      });
    }
    return pressedAt;
  }

  async doubleClick() {
    await this.click(await this.click() + 100);
  }

  async ended() {
    return this.page.$eval('#ended', (element) => !element.hidden);
  }

  // Waits until playback has begun (input while the frames load is
  // overridden when it starts): a frame other than 0 shows.
  async waitForPlayback(timeoutMs = 10000) {
    const end = performance.now() + timeoutMs;
    while (performance.now() < end) {
      const frame = await this.currentFrame();
      if (frame !== null && frame !== 0) return true;
    }
    throw new Error('playback never began');
  }

  // Once playing, sets the pointer's fast pace at the bottom-right and
  // pauses with `pauseKey`: returns the frame it pauses on (0 when the key
  // comes within frame 1's second-long pause, as it does unless the
  // machine is slow).
  async startPaused(pauseKey = '/') {
    await this.waitForPlayback();
    await this.move(ClientWidth - 3, ClientHeight - 1);
    await this.press(pauseKey);
    // Longer than the start pace's pause, which may still be under way.
    const frame = await this.settledFrame(1500);
    if (frame === null) throw new Error(`${pauseKey} did not pause`);
    return frame;
  }
}

export { sleep };
