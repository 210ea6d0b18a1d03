// What the steering tests expect of the screen: a frame that stays, a
// direction that plays.

import assert from 'node:assert/strict';

import { wrap } from './velmo_page.mjs';

// How many steps between frames seen go forward and how many backward.
export function countMoves(seen) {
  const moves = { forward: 0, backward: 0 };
  for (let i = 1; i < seen.length; ++i) {
    const step = wrap(seen[i] - seen[i - 1]);
    if (step > 0 && step < 12) ++moves.forward;
    if (step > 12) ++moves.backward;
  }
  return moves;
}

// Shows `frame`, and it stays. Waits for it first: on a busy machine the
// page may take longer to draw it than the screen takes to look settled.
export async function expectShows(velmo, frame, after) {
  await velmo.waitForFrame(wrap(frame));
  assert.equal(await velmo.settledFrame(), wrap(frame), `after ${after}`);
}

// Plays `direction`: of the steps between the frames shown in the next
// second, most go that way.
export async function expectPlays(velmo, direction, after) {
  const seen = await velmo.watch(1000);
  const moves = countMoves(seen);
  const other = direction === 'forward' ? 'backward' : 'forward';
  assert.ok(seen.length >= 6, `after ${after}: distinct frames within a second: ${seen}`);
  assert.ok(moves[direction] >= 4 && moves[direction] > 3 * moves[other], `after ${after}: plays ${direction} (${seen})`);
}
