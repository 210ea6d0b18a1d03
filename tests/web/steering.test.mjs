// Steering the page by keys, pointer and touch, read back from screenshots.
//
// Most tests first pause with the pointer at the bottom-right of the picture
// (see startPaused): the slowest pace the pointer sets there is still about
// 13 ms a frame, so from then on a key or move shows within milliseconds.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { expectPlays, expectShows } from './lib/expect.mjs';
import { ClientHeight, ClientWidth, openVelmo, wrap } from './lib/velmo_page.mjs';

async function started(t) {
  const velmo = await openVelmo();
  t.after(() => velmo.close());
  return velmo;
}

test('step keys pause and step one frame each; other keys change nothing', async (t) => {
  const velmo = await started(t);
  let frame = await velmo.startPaused();
  for (const [key, step] of [['.', 1], [' ', 1], ['*', 1], ['/', -1], ['/', -1],
    ['a', 0], ['A', 0], ['5', 0], ['=', 0], ['Enter', 0], ['Tab', 0]]) {
    if (key.length === 1) await velmo.type(key);
    else await velmo.press(key);
    frame += step;
    await expectShows(velmo, frame, `'${key}'`);
  }
});

test('keypad keys steer by the characters they type', async (t) => {
  const velmo = await started(t);
  let frame = await velmo.startPaused('NumpadDivide');
  // (The keyboard puppeteer simulates types nothing on the keypad's decimal key.)
  for (const [key, step] of [['NumpadMultiply', 1], ['NumpadMultiply', 1], ['NumpadDivide', -1]]) {
    await velmo.press(key);
    frame += step;
    await expectShows(velmo, frame, key);
  }
});

test('plus and comma play forward, minus backward, star pauses', async (t) => {
  const velmo = await started(t);
  await velmo.startPaused();
  for (const [key, direction] of [['+', 'forward'], ['-', 'backward'], [',', 'forward'],
    ['NumpadSubtract', 'backward'], ['NumpadAdd', 'forward']]) {
    if (key.length === 1) await velmo.type(key);
    else await velmo.press(key);
    await expectPlays(velmo, direction, `'${key}'`);
  }
  await velmo.type('*');
  assert.notEqual(await velmo.settledFrame(400), null, "'*' pauses");
});

test('the pointer sets the pace: many frames a second at the top-left and at the bottom-right', async (t) => {
  const velmo = await started(t);
  await velmo.waitForPlayback();
  await velmo.move(3, 3);
  // The new pace starts once the second-long pause under way ends.
  assert.equal((await velmo.record(2)).length, 2, 'the pause under way ends');
  // Faster than the display: frames go by between two it shows, often too
  // many to tell the direction; the start pace would show one or two.
  const seen = await velmo.watch(1000);
  assert.ok(seen.length >= 6, `distinct frames within a second at the top-left: ${seen}`);
  await velmo.move(ClientWidth - 3, ClientHeight - 1);
  await expectPlays(velmo, 'forward', 'the pointer at the bottom-right');
});

test('scrub mode steps by pointer moves, and a second click restores the pause', async (t) => {
  const velmo = await started(t);
  const p = await velmo.startPaused();
  await velmo.click();
  await expectShows(velmo, p, 'the click into scrub mode');
  for (const [x, y, frame, what] of [[900, 300, p + 1, 'first move'], [900, 200, p, 'up'],
    [700, 200, p + 1, 'level'], [700, 400, p + 2, 'down']]) {
    await velmo.move(x, y);
    await expectShows(velmo, frame, what);
  }
  await velmo.click();  // far from the first click: no double-click
  await expectShows(velmo, p + 2, 'the click out of scrub mode');
  await velmo.move(600, 300);
  await expectShows(velmo, p + 2, 'a move in normal mode');
  await velmo.type('.');
  await expectShows(velmo, p + 3, "'.'");
});

test('scrubbing while playing backward resumes backward', async (t) => {
  const velmo = await started(t);
  await velmo.startPaused();
  await velmo.type('-');
  await velmo.click();
  await velmo.move(900, 300);
  const stopped = await velmo.settledFrame(400);
  assert.notEqual(stopped, null, 'the first move in scrub mode stops playback');
  await velmo.move(900, 400);
  await expectShows(velmo, stopped + 1, 'a move down');
  await velmo.click();
  await expectPlays(velmo, 'backward', 'the click out of scrub mode');
});

test('while the button is held, moves off the canvas still scrub', async (t) => {
  const velmo = await started(t);
  const p = await velmo.startPaused();
  await velmo.click();
  // Pressed away from the click, lest the press make a double-click.
  await velmo.move(500, 100);
  await expectShows(velmo, p + 1, 'the first move');
  await velmo.page.mouse.down();
  for (const [x, y, frame, what] of [[500, -30, p, 'up, above the canvas'], [500, -80, p - 1, 'up again'],
    [-60, -120, p - 2, 'up and left of the canvas'], [-100, -120, p - 1, 'level, outside']]) {
    await velmo.move(x, y);
    await expectShows(velmo, frame, what);
  }
  await velmo.page.mouse.up();  // released off the picture: no click
  await velmo.move(300, 500);
  await expectShows(velmo, p, 'a move down, back on the canvas');
});

test('quick clicks twenty pixels apart are no double-click', async (t) => {
  const velmo = await started(t);
  const p = await velmo.startPaused();
  const first = await velmo.click();
  await velmo.move(ClientWidth - 3, ClientHeight - 21);
  // The step shows before the second click: a click in the same pause as
  // the move would restore the pause before the loop took the step.
  const end = performance.now() + 10000;
  while ((await velmo.watch(20)).at(-1) !== wrap(p + 1) && performance.now() < end);
  await velmo.click(first + 200);
  await expectShows(velmo, p + 1, 'a click, a move 20 pixels up and a click');
  assert.equal(await velmo.ended(), false);
});

test('touch: a tap is a click, a drag is a move', async (t) => {
  const velmo = await started(t);
  const p = await velmo.startPaused();
  const at = (x, y) => velmo.at(x, y);
  await velmo.page.touchscreen.tap(at(600, 300).x, at(600, 300).y);
  await expectShows(velmo, p, 'a tap into scrub mode');
  // A drag down steps forward, once per move that reaches the page.
  await velmo.page.touchscreen.touchStart(at(200, 200).x, at(200, 200).y);
  await velmo.page.touchscreen.touchMove(at(200, 260).x, at(200, 260).y);
  await velmo.page.touchscreen.touchEnd();
  await expectShows(velmo, p + 1, 'a drag down');
  await velmo.page.touchscreen.tap(at(900, 600).x, at(900, 600).y);
  await velmo.type('.');
  await expectShows(velmo, p + 2, "a tap out of scrub mode and '.'");
  assert.equal(await velmo.ended(), false);
});

for (const [what, end] of [
  ['Escape', (velmo) => velmo.press('Escape')],
  ['a double-click', async (velmo) => {
    await velmo.move(500, 400);
    await velmo.doubleClick();
  }],
]) {
  test(`${what} ends the viewer: nothing more is drawn, and it can start again`, async (t) => {
    const velmo = await started(t);
    await velmo.waitForPlayback();
    await velmo.move(ClientWidth - 3, ClientHeight - 1);  // a fast pace, that would show at once
    await end(velmo);
    await velmo.page.waitForSelector('#ended:not([hidden])', { timeout: 10000 });
    const last = await velmo.currentFrame();
    await velmo.type('+.');
    await velmo.move(10, 10);
    assert.equal(await velmo.settledFrame(1000), last, 'the picture stays as it was');
    assert.equal(await velmo.page.evaluate(() => document.activeElement.id), 'again');
    await velmo.page.click('#again');
    assert.ok(await velmo.waitForFrame(wrap(1)), 'started again, it plays from frame 0');
    assert.equal(await velmo.ended(), false);
    assert.deepEqual(velmo.errors, []);
  });
}

test('the browser keeps its own keys; the viewer takes only its own', async (t) => {
  const velmo = await started(t);
  await velmo.waitForPlayback();
  const taken = await velmo.page.evaluate(() => ['r', 'w', 'Tab', 'F5', ' ', '+', '/', 'a'].map((key) => {
    const event = new KeyboardEvent('keydown', { key, ctrlKey: key === 'r' || key === 'w', cancelable: true, bubbles: true });
    document.getElementById('picture').dispatchEvent(event);
    return [key, event.defaultPrevented];
  }));
  assert.deepEqual(taken, [['r', false], ['w', false], ['Tab', false], ['F5', false], [' ', true], ['+', true],
    ['/', true], ['a', false]]);
});
