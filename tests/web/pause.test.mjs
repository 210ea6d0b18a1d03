// The module's pause on a clock of the test's own, in Node: the page's side
// of each wait (velmo.js answers at once when its clock has reached the
// deadline) and the module's must agree on when the pause is over, or the
// module asks again and again until the clock ticks over: a spin at the end
// of every pause.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { SiteFolder } from './lib/velmo_page.mjs';

const EscapeKind = 2;  // viewer/browser/page_event.h

// Runs the module's loop for `pauses` pauses with the clock starting at
// `startMs`: each wait moves the clock by `step(deadline)`, and each frame
// shown takes `drawMs(i)`. Returns what the waits saw.
async function runPauses({ pauses, startMs, step, drawMs }) {
  const module = await WebAssembly.compile(readFileSync(join(SiteFolder, 'velmo.wasm')));
  let now = startMs;
  let memory = null;
  let waits = 0;
  const seen = { waits: 0, answeredAtOnce: 0, early: [], shown: 0 };
  let lastDeadline = -Infinity;
  const { exports } = await WebAssembly.instantiate(module, {
    env: {
      velmo_load_frame: () => {},
      velmo_show_frame: () => {
        // A pause over before its deadline shows the next frame too soon.
        if (now < lastDeadline) seen.early.push([now, lastDeadline]);
        now += drawMs(seen.shown++);
      },
      velmo_wait_event: (deadline) => {
        ++waits;
        ++seen.waits;
        if (now >= deadline) {
          // The page would answer at once; its clock then ticks on.
          ++seen.answeredAtOnce;
          now += 0.005;
        } else {
          now = step(deadline, now);
        }
        lastDeadline = deadline;
      },
      // A screen that can always take the next picture at once.
      velmo_wait_screen: () => {},
      velmo_take_event: (address) => {
        if (waits < pauses) return 0;
        new DataView(memory.buffer, address, 40).setInt32(0, EscapeKind, true);
        waits = -Infinity;  // one Escape
        return 1;
      },
      velmo_now_ms: () => now,
    },
  });
  memory = exports.memory;
  exports.velmo_run();
  return seen;
}

test('a pause ends on its deadline: the page is never asked to wait once it is there, nor the pause cut short', async () => {
  // The clock reaching the deadline exactly, just before it (the timer is
  // early) and past it, from start readings with every kind of rounding.
  const steps = {
    'exactly at the deadline': (deadline) => deadline,
    'a little early, then on it': (deadline, now) => (deadline - now > 0.001 ? deadline - 0.0007 : deadline),
    'past it': (deadline) => deadline + 0.0173,
  };
  for (const [name, step] of Object.entries(steps)) {
    for (const startMs of [0, 1234.5678, 86400000.1, 3.3e6 + 1 / 3]) {
      const seen = await runPauses({ pauses: 5000, startMs, step, drawMs: (i) => ((i * 7919) % 1000) / 997 });
      assert.ok(seen.shown > 100, `${name}, from ${startMs}: ${seen.shown} frames shown`);
      assert.equal(seen.answeredAtOnce, 0,
        `${name}, from ${startMs}: ${seen.answeredAtOnce} of ${seen.waits} waits asked for with the clock at the deadline`);
      assert.deepEqual(seen.early.slice(0, 3), [], `${name}, from ${startMs}: frames shown before the pause was over`);
    }
  }
});
