// The live GPS position's bookkeeping: which points are taken, the distance
// travelled, the kept track segments, and the texts shown for the position.

import {getDistance} from 'ol/sphere.js';

export const MAX_JUMP_METRES = 500;
export const MAX_SEGMENTS = 200;

// The arrow icon for a value 1-360: the upper end of its 45-degree sector.
export function getIconUrl(value) {
  const v = Number(value);
  const n = v >= 1 && v <= 360 ? 45 * Math.ceil(v / 45) : 45;
  return 'mapfiles/markers2/d_' + n + '.png';
}

// Metres with three decimals, above 1000 m kilometres with three decimals,
// above 1000 km whole kilometres.
export function formatGpsDistance(metres) {
  if (metres > 1000000) return Math.round(metres / 1000) + ' km';
  if (metres > 1000) return (metres / 1000).toFixed(3) + ' km';
  return metres.toFixed(3) + ' m';
}

export function gpsWindowText(label, satellites, altitude, metres, time) {
  const sats = Number(satellites) > 50 ? 8 : satellites;
  return '<b>位置：</b>' + label + '<br/><b>卫星：</b>' + sats + ' 颗<br/><b>海拔：</b>' +
    Math.trunc(Number(altitude) || 0) + ' m<br/><b>里程：</b>' + formatGpsDistance(metres) + '<br/><b>时间：</b>' +
    time + '<br>';
}

// Points are [lng, lat]. add() answers what the map has to change.
export class GpsTrack {
  constructor() {
    this.clear();
  }

  clear() {
    this.previousPoint = null;
    this.totalDistance = 0;
    this.segments = [];
  }

  // Returns null for a dropped point, else {first, segment, removed}: first is
  // true for the first point, segment the new [from, to] (or null) and removed
  // the segments that fell out of the kept window.
  add(point) {
    const previous = this.previousPoint;
    let segment = null;
    const removed = [];
    if (previous) {
      const metres = getDistance(previous, point);
      if (metres > MAX_JUMP_METRES) return null;
      this.totalDistance += metres;
      segment = [previous, point];
      this.segments.push(segment);
      while (this.segments.length > MAX_SEGMENTS) removed.push(this.segments.shift());
    }
    this.previousPoint = point;
    return {first: previous === null, segment, removed};
  }
}
