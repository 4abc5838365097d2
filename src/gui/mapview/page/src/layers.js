// The map's tile layers: the base map type, its label overlay, live traffic,
// the coordinate grid and the attribution line.

import Control from 'ol/control/Control.js';
import TileLayer from 'ol/layer/Tile.js';
import ImageTile from 'ol/source/ImageTile.js';
import {transformExtent} from 'ol/proj.js';
import {createCopyrights} from './copyright.js';
import {baseTileUrl, hasLabelOverlay, overlayTileUrl, trafficTileUrl} from './maptypes.js';
import {gridTextLines} from './tilepaths.js';
import {TileStatus} from './tilestatus.js';

export const TILE_SIZE = 256;
const Z_BASE = 0;
const Z_TRAFFIC = 1;
const Z_LABELS = 2;
const Z_GRID = 3;

function loadImage(url) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('tile not loaded'));
    image.src = url;
  });
}

// A tile source asking urlOf(x, y, z) for each tile; undefined means the
// tile is not requested at all. No CORS mode: the images are only drawn.
// `watch` (optional) hears of every requested tile that loaded or failed.
function urlSource(urlOf, maxZoom, watch = null) {
  return new ImageTile({
    wrapX: false,
    maxZoom,
    loader: (z, x, y) => {
      const url = urlOf(x, y, z);
      if (!url) return Promise.reject(new Error('no tile here'));
      return loadImage(url).then(
        (image) => {
          if (watch) watch.loaded();
          return image;
        },
        (error) => {
          if (watch) watch.failed(url);
          throw error;
        });
    },
  });
}

function gridTile(z, x, y) {
  const canvas = document.createElement('canvas');
  canvas.width = TILE_SIZE;
  canvas.height = TILE_SIZE;
  const ctx = canvas.getContext('2d');
  ctx.strokeStyle = '#FF0080';
  ctx.lineWidth = 1;
  ctx.beginPath();
  ctx.moveTo(0.5, TILE_SIZE);
  ctx.lineTo(0.5, 0.5);
  ctx.lineTo(TILE_SIZE, 0.5);
  ctx.stroke();
  ctx.fillStyle = '#FF0080';
  ctx.font = 'normal 12px sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  const lines = gridTextLines(x, y, z);
  const lineHeight = 16;
  const top = TILE_SIZE / 2 - ((lines.length - 1) * lineHeight) / 2;
  lines.forEach((line, i) => ctx.fillText(line, TILE_SIZE / 2, top + i * lineHeight, TILE_SIZE - 4));
  return canvas;
}

export class MapLayers {
  constructor(map, vpx, mapTypes) {
    this.map = map;
    this.vpx = vpx;
    this.mapTypes = mapTypes;
    this.current = mapTypes[0];
    this.overview = null;
    this.base = new TileLayer({zIndex: Z_BASE, preload: 1});
    this.labels = null;
    this.traffic = null;
    this.grid = null;
    this.copyrightControl = null;
    this.status = new TileStatus(map, vpx, () => this.current);
    this.baseWatch = null;
    this.labelWatch = null;
    // The view's own list of resolutions (index = zoom), when it has one.
    this.viewResolutions = map.getView().getResolutions()?.slice() ?? null;
    map.addLayer(this.base);
  }

  // Offline viewing shows exactly the files in the download folder: every tile the layers hold
  // was fetched for the other mode, so they are all dropped and asked for again, both ways.
  setOffline(on) {
    this.vpx.offlineMode = on === true;
    this.status.setOffline(this.vpx.offlineMode);
    this.reloadTiles();
  }

  // New sources, because the layer renderer keeps drawing the tiles of a refreshed source while
  // it loads the new ones, and where a new one fails, the old one stays on the map.
  reloadTiles() {
    this.status.restart();
    this.setBaseSource(this.baseSource(this.current));
    if (this.labels) this.labels.setSource(this.labelSource(this.current));
  }

  baseSource(mapType) {
    if (this.baseWatch) this.baseWatch.retire();
    this.baseWatch = this.status.watch(() => mapType.keys);
    const make = mapType.makeSource ?? urlSource;
    const urlOf = mapType.tileUrl ?? baseTileUrl;
    return make((x, y, z) => urlOf(mapType, x, y, z, this.options()), mapType.maxZoom, this.baseWatch);
  }

  labelSource(mapType) {
    if (this.labelWatch) this.labelWatch.retire();
    this.labelWatch = this.status.watch(() => mapType.overlayKeys);
    const make = mapType.makeSource ?? urlSource;
    const urlOf = mapType.overlayUrl ?? overlayTileUrl;
    return make((x, y, z) => urlOf(mapType, x, y, z, this.options()), mapType.maxZoom, this.labelWatch);
  }

  setBaseSource(source) {
    this.base.setSource(source);
    if (this.overview) this.overview.setSource(source);
  }

  options() {
    return {offline: this.vpx.offlineMode === true};
  }

  // Shows the map type; keeps the view within its zoom range.
  setMapType(mapType) {
    this.current = mapType;
    this.status.restart();
    this.setBaseSource(this.baseSource(mapType));
    const view = this.map.getView();
    if (this.viewResolutions) {
      // A view on a fixed list of resolutions snaps to any of them whatever its maximum zoom:
      // the list itself ends at the map type's last level.
      view.setProperties({resolutions: this.viewResolutions.slice(0, mapType.maxZoom + 1)}, true);
    }
    view.setMinZoom(mapType.minZoom);
    view.setMaxZoom(mapType.maxZoom);
    this.removeLabelOverlay();
    if (this.grid) {
      // Taken off and put back so that the grid stays above every other layer.
      this.removeCoordGrid();
      this.addCoordGrid();
    }
    if (hasLabelOverlay(mapType)) this.addLabelOverlay();
    this.vpx.overlayExists = this.labels !== null;
    this.refreshCopyright();
  }

  addLabelOverlay() {
    if (this.labels || !hasLabelOverlay(this.current)) return;
    const mapType = this.current;
    this.labels = new TileLayer({zIndex: Z_LABELS, source: this.labelSource(mapType)});
    this.map.addLayer(this.labels);
    this.vpx.overlayExists = true;
  }

  removeLabelOverlay() {
    if (!this.labels) return;
    this.map.removeLayer(this.labels);
    this.labels = null;
    this.labelWatch.retire();
    this.labelWatch = null;
    this.vpx.overlayExists = false;
  }

  addTrafficTileLayer() {
    if (this.traffic) return;
    this.traffic = new TileLayer({zIndex: Z_TRAFFIC, source: urlSource(trafficTileUrl, 17)});
    this.map.addLayer(this.traffic);
    this.vpx.trafficTileLayerExists = true;
  }

  removeTrafficTileLayer() {
    if (this.traffic) this.map.removeLayer(this.traffic);
    this.traffic = null;
    this.vpx.trafficTileLayerExists = false;
  }

  addCoordGrid() {
    if (this.grid) return;
    this.grid = new TileLayer({
      zIndex: Z_GRID,
      source: new ImageTile({wrapX: false, transition: 0, loader: gridTile}),
    });
    this.map.addLayer(this.grid);
    this.vpx.coordGridExists = true;
  }

  removeCoordGrid() {
    if (this.grid) this.map.removeLayer(this.grid);
    this.grid = null;
    this.vpx.coordGridExists = false;
  }

  setOverview(layer) {
    this.overview = layer;
    if (this.base.getSource()) layer.setSource(this.base.getSource());
  }

  // The attribution line at the bottom left, refreshed when the map comes to
  // rest and when the map type changes.
  // `collections` (per map type id) and `className` replace the provider credits at the bottom
  // left.
  showCopyright(collections = null, className = '') {
    this.vpx.copyrights = collections ?? createCopyrights(this.mapTypes);
    const element = document.createElement('div');
    element.id = 'copyright-control';
    element.className = ('copyright-control ol-unselectable ' + className).trim();
    this.copyrightControl = new Control({element});
    this.map.addControl(this.copyrightControl);
    this.vpx.copyrightNode = element;
    this.map.on('moveend', () => this.refreshCopyright());
    this.refreshCopyright();
  }

  refreshCopyright() {
    if (!this.copyrightControl) return;
    const collection = this.vpx.copyrights[this.current.id];
    const size = this.map.getSize();
    let text = '';
    if (collection && size) {
      const extent = transformExtent(this.map.getView().calculateExtent(size), 'EPSG:3857', 'EPSG:4326');
      const bounds = [[extent[1], extent[0]], [extent[3], extent[2]]];
      text = collection.getCopyrightNotice(bounds, this.vpx.currentZoom);
    }
    this.copyrightControl.element.textContent = text;
  }
}
