// The page as a person meets it: the caption, the canvas and its edge, the
// start-up sequence at the start pace, frames on screen pixel for pixel,
// sharp on a high-density screen, and everything it needs from its own folder.

import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  Border, ClientHeight, ClientWidth, SiteFolder, VisibleHeight, VisibleWidth, openVelmo,
} from './lib/velmo_page.mjs';

const Caption = 'Velmo   SingleCylinder CylinderWall Disassembly                ' +
  'Use: SpaceBar + - / * mouse , .      ESC to Quit';

test('shows the caption as its title bar and as the document title', async (t) => {
  const velmo = await openVelmo();
  t.after(() => velmo.close());
  const { bar, title } = await velmo.page.evaluate(() => ({
    bar: document.getElementById('caption').textContent,
    title: document.querySelector('title').textContent,
  }));
  assert.equal(bar, Caption);
  assert.equal(title, Caption);
  // Its runs of spaces show as runs, as in a title bar.
  assert.equal(await velmo.page.$eval('#caption', (e) => getComputedStyle(e).whiteSpace), 'pre');
  assert.deepEqual([velmo.box.width, velmo.box.height], [ClientWidth, ClientHeight]);
});

test('shows frame 0 while the others load, then plays 1, 2, 3', async (t) => {
  const velmo = await openVelmo({ holdFrames: true, watchDrawn: true });
  t.after(() => velmo.close());
  assert.ok(await velmo.waitForFrame(0), 'frame 0 shows on its own');
  assert.deepEqual(await velmo.drawnFrames(), [0], 'drawn while the others load');
  velmo.releaseFrames();
  // What the page drew, in order: screenshots are too slow on a busy
  // machine to see each frame of the start pace.
  assert.deepEqual((await velmo.drawnFrames(4)).slice(0, 4), [0, 1, 2, 3]);
  assert.deepEqual(velmo.errors, []);
});

test('the frame on screen is the JPEG, pixel for pixel, inside a sunken edge', async (t) => {
  const velmo = await openVelmo();
  t.after(() => velmo.close());
  const paused = await velmo.startPaused();
  const shot = await velmo.screenshot();
  const reference = await velmo.referenceFrame(paused);
  let differing = 0;
  for (let y = 0; y < VisibleHeight; ++y) {
    for (let x = 0; x < VisibleWidth; ++x) {
      const a = ((y + Border) * shot.width + x + Border) * 4;
      const b = (y * VisibleWidth + x) * 4;
      if (shot.rgba[a] !== reference[b] || shot.rgba[a + 1] !== reference[b + 1] || shot.rgba[a + 2] !== reference[b + 2]) {
        ++differing;
      }
    }
  }
  assert.equal(differing, 0, `pixels differing from frame ${paused}`);

  // Darker above and left, lighter right; the bottom edge lies below the window.
  const grey = (x, y) => shot.rgba[(y * shot.width + x) * 4];
  for (const [x, y, expected] of [[0, 300, 160], [1, 300, 105], [ClientWidth - 1, 300, 255],
    [ClientWidth - 2, 300, 227], [300, 0, 160], [300, 1, 105], [ClientWidth - 1, 0, 255]]) {
    assert.equal(grey(x, y), expected, `edge at (${x}, ${y})`);
  }
});

test('on a screen of twice the density each picture pixel is a sharp 2 x 2 block', async (t) => {
  const velmo = await openVelmo({ scale: 2 });
  t.after(() => velmo.close());
  const paused = await velmo.startPaused();
  const shot = await velmo.screenshot();
  assert.equal(shot.width, 2 * ClientWidth);
  const reference = await velmo.referenceFrame(paused);
  let differing = 0;
  for (let y = 0; y < VisibleHeight; y += 3) {
    for (let x = 0; x < VisibleWidth; x += 3) {
      const b = (y * VisibleWidth + x) * 4;
      for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
        const a = ((2 * (y + Border) + dy) * shot.width + 2 * (x + Border) + dx) * 4;
        if (shot.rgba[a] !== reference[b] || shot.rgba[a + 1] !== reference[b + 1] || shot.rgba[a + 2] !== reference[b + 2]) {
          ++differing;
        }
      }
    }
  }
  assert.equal(differing, 0, 'device pixels differing from their picture pixel');
});

test('loads everything from its own folder, the module before the pictures', async (t) => {
  const velmo = await openVelmo();
  t.after(() => velmo.close());
  await velmo.waitForPlayback();
  const asked = velmo.pageRequests();
  const needed = ['/', '/velmo.css', '/velmo.js', '/velmo.wasm',
    ...Array.from({ length: 24 }, (_, i) => `/frames/frame_${String(i).padStart(2, '0')}.jpg`)];
  for (const path of needed) assert.equal(asked.filter((p) => p === path).length, 1, `${path} asked for once`);
  for (const path of asked) assert.ok(existsSync(join(SiteFolder, path)), `${path} is in the site`);
  assert.ok(asked.indexOf('/velmo.wasm') < asked.indexOf('/frames/frame_00.jpg'), asked.join(' '));
});

test('once it has loaded, it works without the network, opened by either of its names', async (t) => {
  const velmo = await openVelmo();
  t.after(() => velmo.close());
  await velmo.waitForPlayback();
  await velmo.page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
  await velmo.server.close();
  await velmo.page.reload({ waitUntil: 'domcontentloaded' });
  await velmo.waitForPlayback();  // plays again with the server gone
  await velmo.page.goto(`${velmo.server.url}index.html`, { waitUntil: 'domcontentloaded' });
  await velmo.waitForPlayback();
  assert.deepEqual(velmo.errors, []);
});
