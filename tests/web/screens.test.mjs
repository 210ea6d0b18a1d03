// The page on phones and tablets, in Chromium's device emulation: the whole
// window inside the screen either way up, the pointer mapped back through
// the scale, the caption's keys as buttons, and the app installable and
// working offline.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { expectPlays, expectShows } from './lib/expect.mjs';
import { ClientHeight, ClientWidth, openVelmo } from './lib/velmo_page.mjs';

const Caption = 'Velmo   SingleCylinder CylinderWall Disassembly                ' +
  'Use: SpaceBar + - / * mouse , .      ESC to Quit';

const Phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const Tablet = { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
// A tablet whose screen holds the window at its own size, buttons and all.
const BigTablet = { width: 1366, height: 1024, deviceScaleFactor: 1, isMobile: true, hasTouch: true };
const Kind = { Move: 3, Press: 4, Release: 5 };

function sideways(device) {
  return { ...device, width: device.height, height: device.width, isLandscape: true };
}

// Where everything is on the page, in CSS pixels.
function layout(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
      return { left, top, right, bottom, width, height };
    };
    const keys = document.getElementById('keys');
    return {
      viewport: { width: innerWidth, height: innerHeight },
      scrollWidth: document.documentElement.scrollWidth,
      padding: parseFloat(getComputedStyle(document.body).paddingLeft),
      window: box(document.querySelector('.window')),
      picture: box(document.getElementById('picture')),
      caption: document.getElementById('caption').textContent,
      keys: keys.hidden ? null : box(keys),
      buttons: [...keys.querySelectorAll('button')].map((button) => ({
        ...box(button), label: button.getAttribute('aria-label'), key: button.dataset.key,
        clipped: button.scrollWidth > button.clientWidth,
      })),
    };
  });
}

// Turns the screen to `device`, and waits until the page has been told:
// the layout viewport takes the new size at once, but the page refits the
// window in its resize handler, which runs with the next display frame.
async function turn(page, device) {
  await page.evaluate((width) => {
    window.velmoTurned = false;
    const told = () => {
      if (innerWidth !== width) return;
      window.velmoTurned = true;
      removeEventListener('resize', told);
    };
    addEventListener('resize', told);
  }, device.width);
  await page.setViewport(device);
  await page.waitForFunction(() => window.velmoTurned);
}

function inside(inner, outer) {
  return inner.left >= 0 && inner.top >= 0 && inner.right <= outer.width + 0.01 && inner.bottom <= outer.height + 0.01;
}

// The window and the buttons inside the screen, the window as large as
// fits, in its own proportions; no sideways scrolling.
function expectFitted(seen, device, what) {
  assert.deepEqual(seen.viewport, { width: device.width, height: device.height }, `${what}: the page laid out at the screen's width`);
  assert.ok(seen.scrollWidth <= device.width, `${what}: scrolls sideways (${seen.scrollWidth} wide)`);
  assert.ok(inside(seen.window, seen.viewport), `${what}: the window ${JSON.stringify(seen.window)} outside the screen`);
  assert.ok(seen.keys && inside(seen.keys, seen.viewport), `${what}: the buttons outside the screen or hidden`);
  assert.ok(seen.picture.width < ClientWidth, `${what}: scaled down`);
  assert.ok(Math.abs(seen.picture.width / seen.picture.height - ClientWidth / ClientHeight) < 0.005,
    `${what}: proportions ${seen.picture.width} x ${seen.picture.height}`);
  const widest = Math.abs(seen.window.right - (seen.viewport.width - seen.padding)) < 1;
  const tallest = Math.abs(seen.keys.bottom - (seen.viewport.height - seen.padding)) < 1;
  assert.ok(widest || tallest, `${what}: not as large as fits (${JSON.stringify(seen)})`);
  assert.equal(seen.caption, Caption);
  for (const button of seen.buttons) {
    assert.ok(button.width >= 44 && button.height >= 44, `${what}: '${button.key}' is ${button.width} x ${button.height}`);
    assert.ok(inside(button, seen.viewport), `${what}: '${button.key}' outside the screen`);
    assert.ok(button.label?.length > 0, `${what}: '${button.key}' has no label`);
    assert.ok(!button.clipped, `${what}: the label of '${button.key}' is cut off`);
  }
}

// Waits until playback has begun, read from the canvas (the screenshots
// the desktop tests take assume the window at its own size).
async function waitForPlayback(velmo) {
  const end = performance.now() + 10000;
  while (performance.now() < end) {
    if ((await velmo.watch(100)).some((frame) => frame !== 0)) return;
  }
  throw new Error('playback never began');
}

test('the whole window fits phones and tablets either way up and on rotation; a desktop keeps it 1:1', async (t) => {
  // Opened upright, then turned; and opened sideways (the picture takes the
  // keyboard while still at its own size, which may scroll the page).
  for (const [device, name] of [[Phone, 'phone'], [Tablet, 'tablet'], [sideways(Phone), 'phone opened sideways']]) {
    const velmo = await openVelmo({ device });
    try {
      expectFitted(await layout(velmo.page), device, `${name} as opened`);
      for (const [turned, what] of [[sideways(device), 'turned'], [device, 'turned back']]) {
        await turn(velmo.page, turned);
        expectFitted(await layout(velmo.page), turned, `${name} ${what}`);
      }
      assert.deepEqual(velmo.errors, []);
    } finally {
      await velmo.close();
    }
  }

  const desktop = await openVelmo();
  t.after(() => desktop.close());
  const seen = await layout(desktop.page);
  assert.deepEqual([seen.picture.width, seen.picture.height], [ClientWidth, ClientHeight]);
  assert.equal(seen.keys, null, 'no buttons where a keyboard and mouse are the input');
  assert.deepEqual(await desktop.page.$eval('#picture', (canvas) => [canvas.width, canvas.height]),
    [ClientWidth, ClientHeight]);
});

test('on a phone a tap is mapped back through the scale: where it lands sets the pace there', async (t) => {
  // At scale 1: the mapping is in CSS pixels all the same, and reading the
  // frames off a canvas of three times the pixels at each display frame is
  // too slow here to count them.
  const velmo = await openVelmo({ device: { ...Phone, deviceScaleFactor: 1 }, watchEvents: true });
  t.after(() => velmo.close());
  await waitForPlayback(velmo);
  const { picture } = await layout(velmo.page);
  // The screen point of picture pixel (x, y), and what the module was told.
  const tap = async (x, y) => {
    const before = await velmo.page.evaluate(() => window.velmoEvents.length);
    await velmo.page.touchscreen.tap(picture.left + (x + 0.5) * picture.width / ClientWidth,
      picture.top + (y + 0.5) * picture.height / ClientHeight);
    await velmo.page.waitForFunction((n) => window.velmoEvents.slice(n).some(([kind]) => kind === 5), {}, before);
    return velmo.page.evaluate((n) => window.velmoEvents.slice(n), before);
  };
  // A CSS pixel on this screen is almost three picture pixels.
  const near = ([, x, y], [px, py]) => Math.abs(x - px) <= 3 && Math.abs(y - py) <= 3;

  // The bottom-right of the picture: the slowest pace, as on the desktop.
  const first = await tap(1015, 733);
  assert.deepEqual(first.map(([kind]) => kind), [Kind.Move, Kind.Press, Kind.Release], 'lands, presses, lifts');
  assert.ok(first.every((event) => near(event, [1015, 733])), `the bottom-right: ${JSON.stringify(first)}`);
  await expectPlays(velmo, 'forward', 'a tap at the bottom-right');

  // The tap turned scrub mode on: landing again is no scrub move, and the
  // tap turns it off with the motion as it was.
  const second = await tap(509, 368);
  assert.deepEqual(second.map(([kind]) => kind), [Kind.Press, Kind.Release], 'no move in scrub mode');
  assert.ok(second.every((event) => near(event, [509, 368])), `the middle: ${JSON.stringify(second)}`);
  await expectPlays(velmo, 'forward', 'a tap out of scrub mode');
  assert.equal(await velmo.ended(), false);
  assert.deepEqual(velmo.errors, []);
});

test('each button does what its key does', async (t) => {
  const velmo = await openVelmo({ device: BigTablet });
  t.after(() => velmo.close());
  const seen = await layout(velmo.page);
  assert.deepEqual([seen.picture.width, seen.picture.height], [ClientWidth, ClientHeight], 'fits: not scaled');
  assert.notEqual(seen.keys, null, 'the buttons show on a touch screen');
  assert.deepEqual(seen.buttons.map((button) => button.key), [' ', '+', '-', '/', '*', ',', '.', 'Escape']);
  const press = (key) => velmo.page.tap(`#keys button[data-key="${key}"]`);

  await velmo.waitForPlayback();
  await velmo.move(ClientWidth - 3, ClientHeight - 1);  // a fast pace, as startPaused sets
  await press('/');
  let frame = await velmo.settledFrame(1500);
  assert.notEqual(frame, null, "'/' pauses");
  for (const [key, step] of [['.', 1], [' ', 1], ['*', 1], ['/', -1]]) {
    await press(key);
    frame += step;
    await expectShows(velmo, frame, `the '${key}' button`);
  }
  for (const [key, direction] of [['+', 'forward'], ['-', 'backward'], [',', 'forward']]) {
    await press(key);
    await expectPlays(velmo, direction, `the '${key}' button`);
  }
  await press('Escape');
  await velmo.page.waitForSelector('#ended:not([hidden])', { timeout: 10000 });
  assert.deepEqual(velmo.errors, []);
});

test('installable as an app, which opens without the network', async (t) => {
  const velmo = await openVelmo({ device: Phone });
  t.after(() => velmo.close());
  const cdp = await velmo.page.createCDPSession();
  const installable = async (what) => {
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, [], what);
  };
  await waitForPlayback(velmo);
  await velmo.page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
  await installable('online');

  const { url, errors, data } = await cdp.send('Page.getAppManifest');
  assert.deepEqual(errors, []);
  const manifest = JSON.parse(data);
  assert.equal(manifest.display, 'standalone');
  assert.equal(new URL(manifest.start_url, url).href, velmo.server.url);
  assert.ok(manifest.name && manifest.short_name && manifest.theme_color && manifest.background_color);
  // Each icon is a PNG of the size it claims; the home screen's two are there.
  const sizes = await velmo.page.evaluate((icons) => Promise.all(icons.map(async (icon) => {
    const response = await fetch(icon.src);
    const bitmap = await createImageBitmap(await response.blob());
    return [icon.sizes, response.headers.get('content-type'), `${bitmap.width}x${bitmap.height}`];
  })), manifest.icons);
  for (const [claimed, type, actual] of sizes) assert.deepEqual([type, actual], ['image/png', claimed]);
  for (const size of ['192x192', '512x512']) assert.ok(sizes.some(([claimed]) => claimed === size), size);

  await velmo.server.close();
  await velmo.page.reload({ waitUntil: 'domcontentloaded' });
  await waitForPlayback(velmo);
  await installable('offline');
  assert.deepEqual(velmo.errors, []);
});
