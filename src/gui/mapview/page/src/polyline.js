// Encoded polylines (five-bit groups, precision 1e-5, latitude first).

// Decodes to [lng, lat] points; throws on a truncated or malformed text.
export function decodePolyline(encoded) {
  const points = [];
  let lat = 0;
  let lng = 0;
  let pos = 0;
  const readValue = () => {
    let result = 0;
    let shift = 0;
    for (;;) {
      if (pos >= encoded.length) throw new Error('encoded polyline ends inside a value');
      const chunk = encoded.charCodeAt(pos++) - 63;
      if (chunk < 0 || chunk > 63) throw new Error('encoded polyline holds an invalid character');
      result += (chunk & 31) * 2 ** shift;
      shift += 5;
      if (chunk < 32) break;
    }
    return result % 2 === 1 ? -(result + 1) / 2 : result / 2;
  };
  while (pos < encoded.length) {
    lat += readValue();
    if (pos >= encoded.length) throw new Error('encoded polyline has a latitude without its longitude');
    lng += readValue();
    points.push([lng / 1e5, lat / 1e5]);
  }
  return points;
}
