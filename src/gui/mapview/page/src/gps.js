// The live GPS position: arrow marker, accuracy circle and track.

import Feature from 'ol/Feature.js';
import {containsCoordinate} from 'ol/extent.js';
import Circle from 'ol/geom/Circle.js';
import LineString from 'ol/geom/LineString.js';
import {fromLonLat, getPointResolution} from 'ol/proj.js';
import {Fill, Stroke, Style} from 'ol/style.js';
import {GpsTrack, getIconUrl, gpsWindowText} from './gpstrack.js';
import {createIconOverlay, escapeHtml, makeDraggable, setLonLat} from './overlays.js';

const ACCURACY_METRES = 100;
const circleStyle = new Style({
  stroke: new Stroke({color: 'rgba(42,92,170,0.9)', width: 1}),
  fill: new Fill({color: 'rgba(42,92,170,0.1)'}),
});
const trackStyle = new Style({stroke: new Stroke({color: 'rgba(242,12,0,0.8)', width: 2})});

// A circle of a radius in metres around a [lng, lat] centre.
export function circleGeometry(centre, metres) {
  const c = fromLonLat(centre);
  return new Circle(c, metres / getPointResolution('EPSG:3857', 1, c));
}

export class GpsPosition {
  constructor(page) {
    this.page = page;
    this.track = new GpsTrack();
    this.marker = null;
    this.circle = null;
    this.features = [];
    this.windowHtml = '';
    this.sync();
  }

  sync() {
    const vpx = this.page.vpx;
    vpx.navigationMarker = this.marker;
    vpx.navigationCircle = this.circle;
    vpx.previousPoint = this.track.previousPoint;
    vpx.totalDistance = this.track.totalDistance;
    vpx.polylines = this.features;
  }

  add(lat, lng, satellites, altitude, time, label) {
    const page = this.page;
    const point = [Number(lng), Number(lat)];
    const step = this.track.add(point);
    if (!step) return;
    const source = page.shapes;

    if (!this.circle) {
      this.circle = new Feature(circleGeometry(point, ACCURACY_METRES));
      this.circle.setStyle(circleStyle);
      source.addFeature(this.circle);
    } else {
      this.circle.setGeometry(circleGeometry(point, ACCURACY_METRES));
    }

    if (!this.marker) {
      this.marker = createIconOverlay(page.map, {icon: getIconUrl(satellites), width: 30, height: 30, centred: true});
      makeDraggable(page.map, this.marker.overlay, this.marker.element, {
        draggable: false,
        onClick: () => page.infoWindow.open(this.track.previousPoint, this.windowHtml, -15),
      });
    }
    this.marker.image.src = getIconUrl(satellites);
    setLonLat(this.marker.overlay, point);
    const shownLabel = label ? String(label) : Number(lat).toFixed(5) + ',' + Number(lng).toFixed(5);
    this.marker.element.title = shownLabel;
    this.windowHtml = gpsWindowText(escapeHtml(label ?? ''), escapeHtml(satellites), altitude,
      this.track.totalDistance, escapeHtml(time));

    const view = page.map.getView();
    const size = page.map.getSize();
    const projected = fromLonLat(point);
    if (size && !containsCoordinate(view.calculateExtent(size), projected)) view.setCenter(projected);

    if (step.segment) {
      const feature = new Feature(new LineString(step.segment.map((p) => fromLonLat(p))));
      feature.setStyle(trackStyle);
      source.addFeature(feature);
      this.features.push(feature);
      for (let i = 0; i < step.removed.length; i++) {
        const old = this.features.shift();
        if (source.hasFeature(old)) source.removeFeature(old);
      }
    } else {
      view.setCenter(projected);
      view.setZoom(17);
    }
    this.sync();
  }

  clearTrack() {
    for (const f of this.features) {
      try {
        if (this.page.shapes.hasFeature(f)) this.page.shapes.removeFeature(f);
      } catch (e) {
        // Clearing never fails the caller.
      }
    }
    this.features = [];
    this.track.segments = [];
    this.sync();
  }

  clear() {
    this.clearTrack();
    if (this.circle && this.page.shapes.hasFeature(this.circle)) this.page.shapes.removeFeature(this.circle);
    if (this.marker) this.page.map.removeOverlay(this.marker.overlay);
    this.circle = null;
    this.marker = null;
    this.track.clear();
    this.sync();
  }
}
