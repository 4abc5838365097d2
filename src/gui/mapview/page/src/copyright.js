// The attribution model: per map type a collection of credits, each valid
// inside its bounds from its minimum zoom on.

export class Copyright {
  // bounds: [[south, west], [north, east]] in degrees.
  constructor(id, bounds, minZoom, text) {
    this.id = id;
    this.bounds = bounds;
    this.minZoom = minZoom;
    this.text = text;
  }
}

function intersects([[s1, w1], [n1, e1]], [[s2, w2], [n2, e2]]) {
  return s1 <= n2 && s2 <= n1 && w1 <= e2 && w2 <= e1;
}

export class CopyrightCollection {
  constructor(prefix) {
    this.prefix = prefix;
    this.byZoom = new Map();
  }

  addCopyright(copyright) {
    const list = this.byZoom.get(copyright.minZoom) || [];
    list.push(copyright);
    this.byZoom.set(copyright.minZoom, list);
  }

  // Texts of the credits valid for the view, without duplicates.
  getCopyrights(bounds, zoom) {
    const texts = [];
    for (const [minZoom, list] of this.byZoom) {
      if (minZoom > zoom) continue;
      for (const c of list) {
        if (intersects(c.bounds, bounds) && !texts.includes(c.text)) texts.push(c.text);
      }
    }
    return texts;
  }

  // The prefix and the credits, or empty when no credit applies.
  getCopyrightNotice(bounds, zoom) {
    const texts = this.getCopyrights(bounds, zoom);
    if (texts.length === 0) return '';
    return this.prefix ? this.prefix + ' ' + texts.join(', ') : texts.join(', ');
  }
}

// One collection per map type: its provider credit for the whole world.
export function createCopyrights(mapTypes) {
  const collections = {};
  for (const t of mapTypes) {
    const c = new CopyrightCollection(t.copyright);
    c.addCopyright(new Copyright(1, [[-90, -179], [90, 180]], 2, ''));
    collections[t.id] = c;
  }
  return collections;
}
