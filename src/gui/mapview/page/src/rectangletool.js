// The rectangle tool: press, drag and release draws a rectangle, and so do a click, a move and a
// second click. While the tool holds the pointer the map does not pan.

import Feature from 'ol/Feature.js';
import {primaryAction} from 'ol/events/condition.js';
import {boundingExtent} from 'ol/extent.js';
import {fromExtent} from 'ol/geom/Polygon.js';
import PointerInteraction from 'ol/interaction/Pointer.js';
import VectorLayer from 'ol/layer/Vector.js';
import VectorSource from 'ol/source/Vector.js';

// Pixels the pointer may move while pressed and still make a click.
const CLICK_TOLERANCE = 4;

const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);

export class RectangleTool extends PointerInteraction {
  // `onEnd(polygon)` receives each finished rectangle in map coordinates.
  constructor({style, onEnd}) {
    super();
    this.onEnd = onEnd;
    this.sketch = new Feature();
    this.sketchLayer = new VectorLayer({source: new VectorSource({features: [this.sketch]}), style});
    this.reset();
  }

  reset() {
    this.start = null;
    this.downPixel = null;
    this.dragging = false;
    this.armed = false;
    this.justFinished = false;
    this.sketch.setGeometry(undefined);
  }

  setMap(map) {
    if (!map) this.reset();
    this.sketchLayer.setMap(map);
    super.setMap(map);
  }

  handleEvent(event) {
    // Two quick clicks of the tool are corners, not a zoom.
    if (event.type === 'dblclick' && (this.start || this.justFinished)) return false;
    if (event.type === 'pointerdown') this.justFinished = false;
    return super.handleEvent(event);
  }

  handleDownEvent(event) {
    if (!primaryAction(event)) return false;
    this.downPixel = event.pixel;
    if (!this.armed) this.start = event.coordinate;
    return true;
  }

  handleDragEvent(event) {
    if (!this.dragging && !this.armed && distance(event.pixel, this.downPixel) > CLICK_TOLERANCE) {
      this.dragging = true;
    }
    if (this.dragging || this.armed) this.showSketch(event.coordinate);
  }

  handleMoveEvent(event) {
    if (this.armed) this.showSketch(event.coordinate);
  }

  handleUpEvent(event) {
    if (this.dragging) {
      this.finish(event.coordinate);
    } else if (!this.armed) {
      // A click: the rectangle follows the pointer until the second click.
      this.armed = true;
    } else if (distance(event.pixel, this.getMap().getPixelFromCoordinate(this.start)) > CLICK_TOLERANCE) {
      this.finish(event.coordinate);
    }
    return false;
  }

  showSketch(corner) {
    this.sketch.setGeometry(fromExtent(boundingExtent([this.start, corner])));
  }

  finish(corner) {
    const polygon = fromExtent(boundingExtent([this.start, corner]));
    this.reset();
    this.justFinished = true;
    this.onEnd(polygon);
  }
}
