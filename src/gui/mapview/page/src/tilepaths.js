// Tile numbering: which tiles exist, and the paths some providers compute
// from the tile numbers instead of using x, y and z directly.

import {padNumber} from './format.js';

export const MERCATOR_HALF_WORLD = 20037508.34279;

// True when the tile lies on the map: 0 <= x, y < 2^z.
export function isInsideWorld(x, y, z) {
  const n = 2 ** z;
  return Number.isInteger(x) && Number.isInteger(y) && x >= 0 && y >= 0 && x < n && y < n;
}

// The row counted from the bottom (TMS numbering).
export function flipY(y, z) {
  return 2 ** z - y - 1;
}

// Bing quadkey: one digit per level from z down to 1.
export function quadkey(x, y, z) {
  let key = '';
  for (let i = z; i > 0; i--) {
    const mask = 1 << (i - 1);
    let digit = 0;
    if ((x & mask) !== 0) digit += 1;
    if ((y & mask) !== 0) digit += 2;
    key += digit;
  }
  return key;
}

// Tencent tile path z/x16/y16/x_y with the row counted from the bottom; the
// column wraps around the world, a row outside it has no tile (undefined).
export function tencentPath(x, y, z) {
  const n = 2 ** z;
  if (y < 0 || y >= n) return undefined;
  const column = ((x % n) + n) % n;
  const row = n - y - 1;
  return `${z}/${Math.floor(column / 16)}/${Math.floor(row / 16)}/${column}_${row}`;
}

// West, south, east and north of the tile in spherical Mercator metres.
export function mercatorBox(x, y, z) {
  const f = MERCATOR_HALF_WORLD;
  const n = 2 ** z;
  const west = (2 * f * x) / n - f;
  const south = (-2 * f * (y + 1)) / n + f;
  const east = (2 * f * (x + 1)) / n - f;
  const north = (-2 * f * y) / n + f;
  return [west, south, east, north].join(',');
}

// NavInfo: nested directories of 16^k blocks, then a numeric tile id.
export function navInfoPath(x, y, z) {
  const steps = Math.ceil((z - 3) / 4);
  let prevX = 0;
  let prevY = 0;
  let prevSize = 0;
  let dirs = '';
  for (let f = 0; f < steps; f++) {
    const size = 2 ** (4 * (steps - f));
    const dx = Math.trunc((x - prevX * prevSize) / size);
    const dy = Math.trunc((y - prevY * prevSize) / size);
    dirs += padNumber(dx, 2) + padNumber(dy, 2) + '/';
    prevX = dx;
    prevY = dy;
    prevSize = size;
  }
  const id = (x % 2 ** 20) + (y % 2 ** 20) * 2 ** 20 + (z % 256) * 2 ** 40;
  return `${z}/${dirs}${id}`;
}

// Night-lights imagery of 2012: folders named by the world's pixel width.
export function nightLightsPath(x, y, z) {
  const n = 2 ** z;
  const width = ('000000' + 256 * n).slice(-6);
  const digits = String(n).length;
  const pad = (v) => {
    const text = String(v);
    return text.padStart(Math.min(digits, text.length + 3), '0');
  };
  const px = pad(x);
  const py = pad(y);
  const dir = z === 10 ? `${width}/${py.slice(0, 2)}` : width;
  return `/google/tiles_n2012/${dir}/${width}_${py}_${px}.jpg`;
}

// Longitude and latitude of the tile's north-west corner.
export function tileNorthWest(x, y, z) {
  const n = 2 ** z;
  const lng = (x / n) * 360 - 180;
  const lat = (Math.atan(Math.sinh(Math.PI * (1 - (2 * y) / n))) * 180) / Math.PI;
  return [lng, lat];
}

// A coordinate for the grid text: four decimals when it has more, else as is.
function gridNumber(value) {
  const text = String(value);
  if (text.includes('e')) return value.toFixed(4);
  const dot = text.indexOf('.');
  return dot >= 0 && text.length - dot - 1 > 4 ? value.toFixed(4) : text;
}

// The four text lines of one coordinate-grid tile.
export function gridTextLines(x, y, z) {
  const [lng, lat] = tileNorthWest(x, y, z);
  return [
    `Lng-Lat: (${gridNumber(lng)},${gridNumber(lat)})`,
    `Bing: (${quadkey(x, y, z)})`,
    `Google: (${x},${y})`,
    `TMS: (${x},${flipY(y, z)})`,
  ];
}
