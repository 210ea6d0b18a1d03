// Fills the page template with what the module knows: the caption (the
// help text), the window's name and geometry with its sunken edge, the
// number of frames. So the
// page shows them before the module has even loaded, and no figure is
// written twice.
//
//   node src/viewer/browser/tools/fill_page.mjs velmo.wasm index.html > filled.html

import { readFileSync } from 'node:fs';

const [wasmPath, templatePath] = process.argv.slice(2);
const stub = () => { throw new Error('the page facts need no page'); };
const { instance } = await WebAssembly.instantiate(readFileSync(wasmPath), {
  env: Object.fromEntries(readFileSync(new URL('../imports.txt', import.meta.url), 'utf8')
    .split('\n').filter(Boolean).map((name) => [name, stub])),
});
const facts = instance.exports;

function text(pointer, length) {
  return new TextDecoder('utf-8', { fatal: true }).decode(new Uint8Array(facts.memory.buffer, pointer, length));
}
function html(value) {
  return String(value).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

const values = {
  CAPTION: text(facts.velmo_caption(), facts.velmo_caption_length()),
  WINDOW_NAME: text(facts.velmo_window_name(), facts.velmo_window_name_length()),
  CLIENT_WIDTH: facts.velmo_client_width(),
  CLIENT_HEIGHT: facts.velmo_client_height(),
  SURFACE_BORDER: facts.velmo_surface_border(),
  FRAME_COUNT: facts.velmo_frame_count(),
  EDGE_LINES: JSON.stringify(Array.from({ length: facts.velmo_edge_line_count() }, (_, i) =>
    Array.from(new Int32Array(facts.memory.buffer, facts.velmo_edge_lines() + 20 * i, 5)))),
};
const page = readFileSync(templatePath, 'utf8').replace(/@([A-Z_]+)@/g, (_, name) => {
  if (!(name in values)) throw new Error(`${templatePath}: nothing known as @${name}@`);
  return html(values[name]);
});
process.stdout.write(page);
