// Markers the host places: search results (clustered), user markers with
// labels, and the single go-to marker.

import Overlay from 'ol/Overlay.js';
import {boundingExtent} from 'ol/extent.js';
import {fromLonLat} from 'ol/proj.js';
import {clusterByGrid, clusterImageIndex} from './clusterer.js';
import {createIconOverlay, escapeHtml, getLonLat, makeDraggable, setLonLat} from './overlays.js';

const CLUSTER_GRID = 60;
const CLUSTER_SIZES = [53, 56, 66, 78, 90];

// Options of the search-result markers: the icon's size and offset, where the information
// window opens above the point, whether a click is reported to the host and whether a centred
// marker opens its window.
const SEARCH_MARKER_DEFAULTS = {iconSize: null, iconOffset: [0, 0], windowOffsetY: -36, reportClick: true,
  openWhenCentred: true};

export class SearchMarkers {
  constructor(page, options = {}) {
    this.page = page;
    this.options = {...SEARCH_MARKER_DEFAULTS, ...options};
    this.markers = new Map();
    this.clusterOverlays = [];
    page.map.on('moveend', () => this.redraw());
  }

  add(id, lat, lng, center, name, address, telephone, tag) {
    const page = this.page;
    let tooltip = '名称：' + name + '\n地址：' + address + '\n';
    let html = '<b>' + escapeHtml(name) + '</b><br>地址：' + escapeHtml(address);
    if (telephone) {
      tooltip += '电话：' + telephone + '\n';
      html += '<br>电话：' + escapeHtml(telephone);
    }
    if (tag) {
      tooltip += '标签：' + tag + '\n';
      html += '<br>标签：' + escapeHtml(tag);
    }
    const key = String(id);
    let marker = this.markers.get(key);
    if (!marker) {
      const o = this.options;
      const {overlay, element} = createIconOverlay(page.map, {icon: 'mapfiles/markers2/marker-icon.png',
        width: o.iconSize?.[0], height: o.iconSize?.[1]});
      overlay.setOffset(o.iconOffset);
      marker = {id, overlay, element, position: null, html: ''};
      makeDraggable(page.map, overlay, element, {
        draggable: false,
        onClick: () => {
          page.infoWindow.open(marker.position, marker.html, o.windowOffsetY);
          if (o.reportClick) page.host.hostMapMarkerClickEvent(marker.id);
        },
      });
      this.markers.set(key, marker);
    }
    marker.position = [lng, lat];
    marker.html = html;
    marker.element.title = tooltip;
    page.infoWindow.close();
    this.redraw();
    if (center) {
      const view = page.map.getView();
      if (view.getZoom() <= page.vpx.markerClustererMaxZoom) view.setZoom(page.vpx.markerClustererMaxZoom + 1);
      view.setCenter(fromLonLat(marker.position));
      this.redraw();
      if (this.options.openWhenCentred) page.infoWindow.open(marker.position, marker.html, this.options.windowOffsetY);
    }
    page.vpx.markers[key] = marker;
  }

  clear() {
    for (const m of this.markers.values()) this.page.map.removeOverlay(m.overlay);
    this.markers.clear();
    for (const key of Object.keys(this.page.vpx.markers)) delete this.page.vpx.markers[key];
    this.redraw();
  }

  redraw() {
    const map = this.page.map;
    for (const o of this.clusterOverlays) map.removeOverlay(o);
    this.clusterOverlays = [];
    const markers = [...this.markers.values()];
    const zoom = map.getView().getZoom();
    const clustering = map.getSize() && zoom <= this.page.vpx.markerClustererMaxZoom;
    if (!clustering) {
      for (const m of markers) setLonLat(m.overlay, m.position);
      return;
    }
    const pixels = markers.map((m) => map.getPixelFromCoordinate(fromLonLat(m.position)) || [0, 0]);
    for (const members of clusterByGrid(pixels, CLUSTER_GRID)) {
      if (members.length < 2) {
        setLonLat(markers[members[0]].overlay, markers[members[0]].position);
        continue;
      }
      for (const i of members) setLonLat(markers[i].overlay, null);
      this.clusterOverlays.push(this.clusterOverlay(members.map((i) => markers[i])));
    }
  }

  clusterOverlay(members) {
    const map = this.page.map;
    const index = clusterImageIndex(members.length);
    const size = CLUSTER_SIZES[index - 1];
    const element = document.createElement('div');
    element.className = 'korvane-cluster';
    element.style.width = size + 'px';
    element.style.height = size + 'px';
    element.style.lineHeight = size + 'px';
    element.style.backgroundImage = `url(mapfiles/images/m${index}.png)`;
    element.textContent = String(members.length);
    const extent = boundingExtent(members.map((m) => fromLonLat(m.position)));
    element.addEventListener('click', () => map.getView().fit(extent, {padding: [60, 60, 60, 60], maxZoom: 21}));
    const overlay = new Overlay({element, positioning: 'center-center', stopEvent: true});
    overlay.setPosition(fromLonLat(members[0].position));
    map.addOverlay(overlay);
    return overlay;
  }
}

// Options of the user markers: the icon's size, the label's class, whether a minimum zoom hides
// a marker below it, and the least zoom of a centred marker.
const USER_MARKER_DEFAULTS = {iconSize: null, labelClass: 'labeledMarker', minZoomHides: true, centreZoom: 5};

// User markers: labelled, draggable, shown from their minimum zoom on.
export class UserMarkers {
  constructor(page, options = {}) {
    this.page = page;
    this.options = {...USER_MARKER_DEFAULTS, ...options};
    page.map.on('moveend', () => this.updateVisibility());
  }

  get pois() {
    return this.page.vpx.pois;
  }

  iconUrl(iconName) {
    return 'mapfiles/icons/' + encodeURIComponent(iconName || this.page.vpx.defaultIconName);
  }

  add(id, title, lat, lng, content, iconName, minZoom, isTemp, center, labelVisible) {
    const page = this.page;
    const vpx = page.vpx;
    const key = String(id);
    minZoom = Number(minZoom) || 0;
    let poi = this.pois[key];
    const existed = poi !== undefined;
    if (existed) {
      poi.isTemp = false;
      if (iconName) vpx.defaultIconName = iconName;
    } else {
      poi = this.create(id);
      poi.isTemp = isTemp === true;
      this.pois[key] = poi;
    }
    poi.title = title;
    poi.content = content;
    poi.iconName = iconName;
    poi.minZoom = minZoom;
    poi.labelVisible = labelVisible !== false;
    poi.position = [lng, lat];
    poi.image.src = this.iconUrl(iconName);
    poi.element.title = title;
    poi.label.textContent = title;
    poi.label.style.display = poi.labelVisible ? '' : 'none';
    this.place(poi);

    const view = page.map.getView();
    const zoom = view.getZoom();
    if (center) {
      view.setCenter(fromLonLat(poi.position));
      const shownFrom = this.options.minZoomHides ? minZoom : 0;
      view.setZoom(Math.max(Math.max(zoom, this.options.centreZoom), shownFrom));
    } else if (existed && minZoom > zoom && this.options.minZoomHides) {
      view.setCenter(fromLonLat(poi.position));
      view.setZoom(minZoom);
    }
    vpx.markerMinZoom = minZoom;
  }

  create(id) {
    const page = this.page;
    const size = this.options.iconSize;
    const {overlay, element, image} = createIconOverlay(page.map, {icon: '', className: 'korvane-poi', width: size,
      height: size});
    const label = document.createElement('div');
    label.className = this.options.labelClass;
    element.appendChild(label);
    const poi = {id, overlay, element, image, label};
    const report = () =>
      page.host.hostMarkerCompletedEvent(poi.id, poi.position[1], poi.position[0], poi.title, poi.content,
        poi.iconName, poi.minZoom, poi.isTemp, poi.labelVisible);
    makeDraggable(page.map, overlay, element, {
      onClick: report,
      onDragEnd: (lonLat) => {
        poi.position = lonLat;
        report();
      },
    });
    return poi;
  }

  // A marker with a minimum zoom above 0 is shown only from that zoom on.
  isShown(poi) {
    return !this.options.minZoomHides || poi.minZoom <= 0 || this.page.map.getView().getZoom() >= poi.minZoom;
  }

  place(poi) {
    setLonLat(poi.overlay, this.isShown(poi) ? poi.position : null);
  }

  updateVisibility() {
    for (const poi of Object.values(this.pois)) this.place(poi);
  }

  remove(id) {
    const key = String(id);
    const poi = this.pois[key];
    if (!poi) return;
    this.page.map.removeOverlay(poi.overlay);
    delete this.pois[key];
  }

  removeAll() {
    for (const key of Object.keys(this.pois)) this.remove(key);
  }

  removeTemporary() {
    if (this.page.vpx.tempMarkerCount > 0) {
      for (const [key, poi] of Object.entries(this.pois)) if (poi.isTemp) this.remove(key);
    }
    this.page.vpx.tempMarkerCount = 0;
  }

  count() {
    return Object.keys(this.pois).length;
  }
}

// The single draggable go-to marker.
export class GoToMarker {
  constructor(page, {iconSize = null} = {}) {
    this.page = page;
    this.marker = null;
    this.iconSize = iconSize;
  }

  show(lat, lng, zoom, title) {
    const page = this.page;
    const view = page.map.getView();
    view.setCenter(fromLonLat([lng, lat]));
    view.setZoom(Math.max(Number(zoom) || 0, view.getZoom()));
    if (!this.marker) {
      this.marker = createIconOverlay(page.map, {icon: 'mapfiles/markers2/red-dot.png', width: this.iconSize,
        height: this.iconSize});
      makeDraggable(page.map, this.marker.overlay, this.marker.element, {
        onDragEnd: ([x, y]) => {
          this.marker.element.title = y.toFixed(6) + ',' + x.toFixed(6);
        },
      });
    }
    setLonLat(this.marker.overlay, [lng, lat]);
    this.marker.element.title = title ? String(title) : lat.toFixed(6) + ',' + lng.toFixed(6);
    page.vpx.marker = this.marker;
  }

  clear() {
    if (this.marker) this.page.map.removeOverlay(this.marker.overlay);
    this.marker = null;
    this.page.vpx.marker = null;
  }

  position() {
    return this.marker ? getLonLat(this.marker.overlay) : null;
  }
}
