// Fills the offline copy's service worker (page/sw.js) with every
// file of the site and the SHA-256 of each, and a version made from them:
// the worker keeps a copy only when every file it fetches is the one listed.
// The page is listed under both names it is opened by, ./ and index.html.
//
//   node src/viewer/browser/tools/fill_offline_copy.mjs sw.js site/ > site/sw.js

import { createHash } from 'node:crypto';
import { readFileSync, readdirSync } from 'node:fs';
import { join, relative, sep } from 'node:path';

export function offlineCopyWorker(template, site) {
  const files = {};
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) walk(path);
      else files[relative(site, path).split(sep).join('/')] = createHash('sha256').update(readFileSync(path)).digest('hex');
    }
  };
  walk(site);
  delete files['sw.js'];
  if (!files['index.html']) throw new Error(`${site}: no index.html`);
  const names = Object.keys(files).sort();
  const listed = Object.fromEntries([['./', files['index.html']], ...names.map((name) => [name, files[name]])]);
  const version = createHash('sha256').update(JSON.stringify(listed)).digest('hex').slice(0, 16);
  return template.replace('@VERSION@', version).replace('@FILES@', JSON.stringify(listed, null, 1));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [templatePath, site] = process.argv.slice(2);
  process.stdout.write(offlineCopyWorker(readFileSync(templatePath, 'utf8'), site));
}
