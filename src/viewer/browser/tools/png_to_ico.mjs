// Wraps a PNG in an .ico container (which may hold PNG images as they are),
// for browsers that ask for /favicon.ico whatever the page names.
//
//   node src/viewer/browser/tools/png_to_ico.mjs icon.png favicon.ico

import { readFileSync, writeFileSync } from 'node:fs';

const [from, to] = process.argv.slice(2);
const png = readFileSync(from);
const width = png.readUInt32BE(16);
const height = png.readUInt32BE(20);
const header = Buffer.alloc(22);
header.writeUInt16LE(1, 2);  // an icon
header.writeUInt16LE(1, 4);  // one image
header.writeUInt8(width >= 256 ? 0 : width, 6);
header.writeUInt8(height >= 256 ? 0 : height, 7);
header.writeUInt16LE(1, 10);  // colour planes
header.writeUInt16LE(32, 12);  // bits per pixel
header.writeUInt32LE(png.length, 14);
header.writeUInt32LE(header.length, 18);
writeFileSync(to, Buffer.concat([header, png]));
