// Decodes the PNG screenshots Chromium takes (8-bit RGB or RGBA, not
// interlaced) into RGBA pixels.

import { inflateSync } from 'node:zlib';

export function decodePng(buffer) {
  let offset = 8;
  let width = 0, height = 0, colourType = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('latin1', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || body[12] !== 0 || ![2, 6].includes(colourType)) {
        throw new Error('only 8-bit RGB or RGBA PNGs without interlacing');
      }
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const channels = colourType === 6 ? 4 : 3;
  const stride = width * channels;
  const raw = inflateSync(Buffer.concat(data));
  const rows = new Uint8Array(stride * height);
  const zero = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : zero;
    unfilter(filter, line, out, up, channels);
  }
  if (channels === 4) return { width, height, rgba: rows };
  const rgba = new Uint8Array(width * height * 4).fill(255);
  for (let p = 0, q = 0; p < rgba.length; p += 4, q += 3) {
    rgba[p] = rows[q];
    rgba[p + 1] = rows[q + 1];
    rgba[p + 2] = rows[q + 2];
  }
  return { width, height, rgba };
}

function unfilter(filter, line, out, up, bpp) {
  const n = line.length;
  switch (filter) {
    case 0:
      out.set(line);
      break;
    case 1:
      for (let i = 0; i < n; ++i) out[i] = line[i] + (i >= bpp ? out[i - bpp] : 0);
      break;
    case 2:
      for (let i = 0; i < n; ++i) out[i] = line[i] + up[i];
      break;
    case 3:
      for (let i = 0; i < n; ++i) out[i] = line[i] + (((i >= bpp ? out[i - bpp] : 0) + up[i]) >> 1);
      break;
    case 4:
      for (let i = 0; i < n; ++i) {
        const a = i >= bpp ? out[i - bpp] : 0;
        const b = up[i];
        const c = i >= bpp ? up[i - bpp] : 0;
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        out[i] = line[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
      }
      break;
    default:
      throw new Error(`PNG filter ${filter}`);
  }
}
