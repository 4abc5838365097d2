// DOM markers on the map: a draggable marker element, the shared information
// window, and HTML escaping for texts that come from outside the page.

import Overlay from 'ol/Overlay.js';
import {fromLonLat, toLonLat} from 'ol/proj.js';

export function escapeHtml(value) {
  return String(value ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

// An icon marker: an <img> anchored at its bottom centre (or centre).
export function createIconOverlay(map, {icon, title = '', width, height, centred = false, className = ''}) {
  const element = document.createElement('div');
  element.className = 'korvane-marker ' + className;
  const image = document.createElement('img');
  image.src = icon;
  image.alt = '';
  image.draggable = false;
  if (width) image.width = width;
  if (height) image.height = height;
  element.appendChild(image);
  element.title = title;
  const overlay = new Overlay({
    element,
    positioning: centred ? 'center-center' : 'bottom-center',
    stopEvent: true,
  });
  map.addOverlay(overlay);
  return {overlay, element, image};
}

export function setLonLat(overlay, lonLat) {
  overlay.setPosition(lonLat ? fromLonLat(lonLat) : undefined);
}

export function getLonLat(overlay) {
  const p = overlay.getPosition();
  return p ? toLonLat(p) : null;
}

// Lets the user drag a marker element. onClick() for a press without
// movement, onDragEnd([lng, lat]) after a drag.
export function makeDraggable(map, overlay, element, {draggable = true, onClick, onDragEnd}) {
  let start = null;
  let moved = false;
  let grab = [0, 0];
  element.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    start = [e.clientX, e.clientY];
    moved = false;
    const anchor = map.getPixelFromCoordinate(overlay.getPosition());
    const pointer = map.getEventPixel(e);
    grab = anchor && pointer ? [anchor[0] - pointer[0], anchor[1] - pointer[1]] : [0, 0];
    element.setPointerCapture?.(e.pointerId);
    e.preventDefault();
  });
  element.addEventListener('pointermove', (e) => {
    if (!start || !draggable) return;
    if (!moved && Math.hypot(e.clientX - start[0], e.clientY - start[1]) < 3) return;
    moved = true;
    const pixel = map.getEventPixel(e);
    overlay.setPosition(map.getCoordinateFromPixel([pixel[0] + grab[0], pixel[1] + grab[1]]));
  });
  element.addEventListener('pointerup', () => {
    if (!start) return;
    start = null;
    try {
      if (moved) onDragEnd?.(getLonLat(overlay));
      else onClick?.();
    } catch (err) {
      console.error(err);
    }
  });
  element.addEventListener('contextmenu', (e) => e.preventDefault());
}

// The one information window shared by search results and the GPS marker.
export class InfoWindow {
  constructor(map) {
    this.element = document.createElement('div');
    this.element.className = 'korvane-infowindow';
    this.element.style.maxWidth = '500px';
    const close = document.createElement('span');
    close.className = 'korvane-infowindow-close';
    close.textContent = '×';
    close.addEventListener('click', () => this.close());
    this.content = document.createElement('div');
    this.content.className = 'korvane-infowindow-content';
    this.element.append(close, this.content);
    this.overlay = new Overlay({element: this.element, positioning: 'bottom-center', stopEvent: true});
    map.addOverlay(this.overlay);
  }

  // html is built by the page with every outside text escaped.
  open(lonLat, html, offsetY = -36) {
    this.content.innerHTML = html;
    this.overlay.setOffset([0, offsetY]);
    setLonLat(this.overlay, lonLat);
  }

  close() {
    this.overlay.setPosition(undefined);
  }
}
