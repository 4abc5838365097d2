// The route of the elevation page: up to ten points the user clicks and drags, the travel mode
// and the sample count sent to the program with them, and the texts the page shows. No map code
// here, so that node runs it as it is.

export const MAX_ROUTE_POINTS = 10;
export const ROUTE_LIMIT_NOTICE = '您最多只能添加10个拐点。';
export const ROUTE_STYLE = {color: '#426ab3', opacity: 0.75, width: 5};
export const ROUTE_POINT_ICON = 'mapfiles/markers2/red-dot.png';
export const HOVER_MARKER_ICON = 'mapfiles/icons/dot-green.png';

const TRAVEL_MODES = ['walking', 'driving', 'bicycling', 'direct', 'transit'];
const MIN_SAMPLES = 2;
const MAX_SAMPLES = 512;

// The mode the page works in for a word from the program; any word it does not know is "direct".
export function travelModeWord(mode) {
  return TRAVEL_MODES.includes(mode) ? mode : 'direct';
}

// A route point's title: "拖动标注(lng,lat)" when it is placed, "可拖动标注(lng,lat)" after a drag.
export function routePointTitle(lng, lat, dragged = false) {
  return `${dragged ? '可拖动标注' : '拖动标注'}(${Number(lng).toFixed(6)},${Number(lat).toFixed(6)})`;
}

// The hover marker's title: longitude, latitude and elevation.
export function hoverMarkerTitle(lat, lng, elevation) {
  return `${Number(lng).toFixed(5)},${Number(lat).toFixed(5)},${Number(elevation).toFixed(2)}`;
}

// The sample positions of a result text "L|lat,lng,ele,...", as [lng, lat] pairs in order; an
// incomplete last triple and a triple with a field that is no number are left out.
export function resultPath(text) {
  const value = String(text ?? '');
  const bar = value.indexOf('|');
  const samples = bar >= 0 ? value.slice(bar + 1) : value;
  const fields = samples.split(',');
  const path = [];
  for (let i = 0; i + 2 < fields.length; i += 3) {
    if (fields[i].trim() === '' || fields[i + 1].trim() === '') continue;
    const lat = Number(fields[i]);
    const lng = Number(fields[i + 1]);
    if (Number.isFinite(lat) && Number.isFinite(lng)) path.push([lng, lat]);
  }
  return path;
}

export class ElevationRoute {
  constructor() {
    this.points = [];  // [lng, lat] in the order clicked
    this.mode = 'driving';
    this.samples = 128;
  }

  // Appends a point; its index, or -1 when the route already has its ten points.
  add(lngLat) {
    if (this.points.length >= MAX_ROUTE_POINTS) return -1;
    this.points.push([Number(lngLat[0]), Number(lngLat[1])]);
    return this.points.length - 1;
  }

  move(index, lngLat) {
    if (index >= 0 && index < this.points.length) this.points[index] = [Number(lngLat[0]), Number(lngLat[1])];
  }

  clear() {
    this.points = [];
  }

  setMode(word) {
    this.mode = travelModeWord(word);
  }

  // Whole numbers within the range the elevation service answers; anything else keeps the count.
  setSamples(value) {
    const n = Math.round(Number(value));
    if (Number.isFinite(n)) this.samples = Math.min(MAX_SAMPLES, Math.max(MIN_SAMPLES, n));
  }

  // What the program is asked for: the points as "lat,lng;lat,lng;..." with six decimals, the mode
  // and the sample count; null with fewer than two points.
  request() {
    if (this.points.length < 2) return null;
    const points = this.points.map(([lng, lat]) => `${lat.toFixed(6)},${lng.toFixed(6)}`).join(';');
    return {points, mode: this.mode, samples: this.samples};
  }
}
