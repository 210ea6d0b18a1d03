// The page's offline copy across builds: a new build replaces it whole, once
// every file of the new build is published, and never mixes the two.

import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { offlineCopyWorker } from '../../src/viewer/browser/tools/fill_offline_copy.mjs';
import { SiteFolder, openVelmo } from './lib/velmo_page.mjs';

const WorkerTemplate = readFileSync(fileURLToPath(new URL('../../src/viewer/browser/page/sw.js', import.meta.url)), 'utf8');

function copyOf(folder, t) {
  const copy = mkdtempSync(join(tmpdir(), 'velmo-site-'));
  t.after(() => rmSync(copy, { recursive: true, force: true }));
  cpSync(folder, copy, { recursive: true });
  return copy;
}

// Each copy the browser keeps: its styles, whether it holds the page under
// both its names, how many files.
function offlineCopies(page) {
  return page.evaluate(async () => {
    const copies = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      const styles = await cache.match('velmo.css');
      copies[name] = {
        styles: styles && (await styles.text()),
        page: Boolean(await cache.match('./')) && Boolean(await cache.match('index.html')),
        files: (await cache.keys()).length,
      };
    }
    return copies;
  });
}

// Has the browser look for a new worker, and waits until one it found has
// taken over or given up.
function lookForUpdate(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    while (registration.installing || registration.waiting || registration.active?.state === 'activating') {
      await new Promise((done) => setTimeout(done, 50));
    }
  });
}

test('a new build replaces the offline copy whole, and only once all of it is published', async (t) => {
  const site = copyOf(SiteFolder, t);
  const velmo = await openVelmo({ site });
  t.after(() => velmo.close());
  await velmo.waitForPlayback();
  await velmo.page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
  const oldStyles = readFileSync(join(site, 'velmo.css'), 'utf8');
  const first = await offlineCopies(velmo.page);
  assert.equal(Object.keys(first).length, 1);
  const [oldCopy] = Object.values(first);
  assert.equal(oldCopy.styles, oldStyles);
  assert.ok(oldCopy.page, 'the page under / and index.html');

  // A new build whose worker is out before the styles it lists: the
  // browser has the old styles at hand, and must not keep them as new.
  const newStyles = `${oldStyles}\n/* the next build */\n`;
  const next = copyOf(site, t);
  writeFileSync(join(next, 'velmo.css'), newStyles);
  writeFileSync(join(site, 'sw.js'), offlineCopyWorker(WorkerTemplate, next));
  await lookForUpdate(velmo.page);
  assert.deepEqual(await offlineCopies(velmo.page), first, 'half a build published: the old copy stays as it was');

  writeFileSync(join(site, 'velmo.css'), newStyles);
  await lookForUpdate(velmo.page);
  const second = await offlineCopies(velmo.page);
  assert.equal(Object.keys(second).length, 1, Object.keys(second).join(' '));
  assert.notDeepEqual(Object.keys(second), Object.keys(first));
  const [newCopy] = Object.values(second);
  assert.deepEqual(newCopy, { ...oldCopy, styles: newStyles });

  // Looking again changes nothing.
  await lookForUpdate(velmo.page);
  assert.deepEqual(await offlineCopies(velmo.page), second);
  assert.deepEqual(velmo.errors, []);
});
