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

import { startServer } from '../../../browser/serve.mjs';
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
export async function openVelmo({ scale = 1 } = {}) {
  const server = await startServer({ '/': SiteFolder, '/__harness/': HarnessFolder });
  const profile = mkdtempSync(join(tmpdir(), 'velmo-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: ChromiumPath,
    headless: true,
    userDataDir: profile,
    // As root Chromium runs only without its sandbox; the machine has no
    // network, so nothing that would reach for one.
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--force-color-profile=srgb', '--window-size=1200,900'],
    defaultViewport: { width: 1100, height: 860, deviceScaleFactor: scale },
  });
  const session = new VelmoPage(server, browser, profile, scale);
  try {
    await session.loadReferences();
    session.page = await browser.newPage();
    session.page.on('pageerror', (error) => session.errors.push(error.message));
    session.navigationStart = performance.now();
    await session.page.goto(server.url, { waitUntil: 'domcontentloaded' });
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

class VelmoPage {
  constructor(server, browser, profile, scale) {
    this.server = server;
    this.browser = browser;
    this.profile = profile;
    this.scale = scale;
    this.errors = [];
  }

  async close() {
    await this.browser.close().catch(() => {});
    await this.server.close();
    rmSync(this.profile, { recursive: true, force: true });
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
    });
    return decodePng(Buffer.from(png));
  }

  // The frame a screenshot shows: the closest by the sampled pixels, or
  // null if none is close (nothing drawn yet, or no frame at all).
  recognise(shot) {
    const s = this.scale;
    let best = null;
    let bestDifference = Infinity;
    references.forEach((reference, frame) => {
      let difference = 0;
      let i = 0;
      for (let y = 0; y < VisibleHeight; y += SampleStep) {
        const row = (Border + y) * s * shot.width;
        for (let x = 0; x < VisibleWidth; x += SampleStep, i += 3) {
          const at = (row + (Border + x) * s) * 4;
          difference += Math.abs(shot.rgba[at] - reference[i]) + Math.abs(shot.rgba[at + 1] - reference[i + 1]) +
            Math.abs(shot.rgba[at + 2] - reference[i + 2]);
        }
      }
      if (difference < bestDifference) {
        bestDifference = difference;
        best = frame;
      }
    });
    // Off by a level or so on average at most: a decoder's rounding, not another picture.
    return bestDifference / references[0].length < 1 ? best : null;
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
  }

  async click() {
    await this.page.mouse.down();
    await this.page.mouse.up();
  }

  async doubleClick() {
    await this.click();
    await this.click();
  }

  async ended() {
    return this.page.$eval('#ended', (element) => !element.hidden);
  }

  // Starts, waits for playback (input while the frames load is overridden
  // when it starts), sets the pointer's fast pace at the bottom-right and
  // pauses with `pauseKey` from frame 1, so frame 0 shows and stays.
  async startPaused(pauseKey = '/') {
    if (!(await this.waitForFrame(1))) throw new Error('frame 1 never showed');
    await this.move(ClientWidth - 3, ClientHeight - 1);
    await this.press(pauseKey);
    if ((await this.settledFrame()) !== 0) throw new Error(`${pauseKey} did not pause on frame 0`);
  }
}

export { sleep };
