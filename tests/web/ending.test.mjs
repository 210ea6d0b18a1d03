// How a run of the page ends when it cannot go on, and how it starts again:
// a picture that cannot be loaded ends it with a message and a way to try
// again; starting again starts one run, however often the button is pressed.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openVelmo } from './lib/velmo_page.mjs';

test('a frame that cannot be loaded ends the run, says so, and it can be tried again', async (t) => {
  const velmo = await openVelmo({ brokenFrames: [5] });
  t.after(() => velmo.close());
  await velmo.page.waitForSelector('#ended:not([hidden])', { timeout: 10000 });
  assert.match(await velmo.page.$eval('#ended', (element) => element.textContent),
    /Velmo stopped: frame 5 could not be loaded \(404\b.*\)\. Try again/);
  assert.equal(await velmo.page.evaluate(() => document.activeElement.id), 'again');
  // Stopped: keys and the pointer change nothing, frame 0 stays.
  await velmo.move(500, 300);
  await velmo.type('+.');
  await velmo.move(20, 20);
  assert.equal(await velmo.settledFrame(1000), 0);
  assert.deepEqual(velmo.errors, []);

  velmo.mendFrames();
  await velmo.page.click('#again');
  await velmo.waitForPlayback();
  assert.equal(await velmo.ended(), false);
  assert.deepEqual(velmo.errors, []);
});

test('Start again starts one run, however often it is pressed', async (t) => {
  const velmo = await openVelmo();
  t.after(() => velmo.close());
  await velmo.waitForPlayback();
  await velmo.press('Escape');
  await velmo.page.waitForSelector('#ended:not([hidden])', { timeout: 10000 });
  // Three presses before the first has had time to start anything.
  await velmo.page.$eval('#again', (button) => {
    button.click();
    button.click();
    button.click();
  });
  // A second run would go on playing at the start pace on the same canvas.
  const paused = await velmo.startPaused();
  assert.equal(await velmo.settledFrame(3000), paused, 'the pause holds: nothing else draws');
  assert.equal(await velmo.ended(), false);
  assert.deepEqual(velmo.errors, []);
});
