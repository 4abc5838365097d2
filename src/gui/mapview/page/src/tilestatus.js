// What the map says about its tiles: a badge while offline viewing shows only the downloaded
// files, and a small notice when tiles keep failing, with the cause in plain words. Neither
// ever blocks the map.

import Control from 'ol/control/Control.js';

// Failed tiles in a row, with none loaded in between, before the notice appears.
export const FAILURES_BEFORE_NOTICE = 6;

export const OFFLINE_BADGE_TEXT = '离线浏览：只显示已下载的瓦片';

// The provider keys of `names` that are empty in the page's service keys.
export function missingKeys(names, serviceKeys) {
  return (names || []).filter((name) => String((serviceKeys || {})[name] ?? '').trim() === '');
}

// The notice for a cause: 'key' (with the map's name and its missing keys), 'network' or
// 'refused'.
export function tileTroubleText(cause, {mapName = '', keys = []} = {}) {
  if (cause === 'key') {
    const names = keys.join('、');
    return `地图瓦片无法加载：“${mapName}”需要密钥 ${names}，尚未设置。` +
      `请在“设置”→“密钥”中填写 ${names}（或运行 korvane-cli settings set ${keys[0]} -），然后重新打开地图。`;
  }
  if (cause === 'network') return '地图瓦片无法加载：连不上瓦片服务器（没有网络，或服务器没有响应）。';
  return '地图瓦片无法加载：瓦片服务器拒绝了请求（回答的不是图片）。';
}

// Why a tile address failed: 'refused' when its server answers at all, 'network' when nothing
// answers. `fetchFn` is the browser's fetch; an opaque answer is enough to know a server is there.
export async function probeCause(url, fetchFn, online = true) {
  if (!online || typeof fetchFn !== 'function') return 'network';
  try {
    await fetchFn(url, {mode: 'no-cors', cache: 'no-store', credentials: 'omit'});
    return 'refused';
  } catch (e) {
    return 'network';
  }
}

// Counts failures of one tile layer. `onTrouble(url)` is called once a run of failures reaches
// the limit; `onRecovered()` when a tile loads after that.
export class TileFailureWatch {
  constructor({onTrouble, onRecovered, limit = FAILURES_BEFORE_NOTICE}) {
    this.onTrouble = onTrouble;
    this.onRecovered = onRecovered;
    this.limit = limit;
    this.retired = false;
    this.reset();
  }

  reset() {
    this.failures = 0;
    this.reported = false;
  }

  // A watch of a source that is no longer shown: late answers of its tiles say nothing.
  retire() {
    this.retired = true;
  }

  loaded() {
    if (this.retired) return;
    const wasReported = this.reported;
    this.reset();
    if (wasReported && this.onRecovered) this.onRecovered();
  }

  failed(url) {
    if (this.retired) return;
    this.failures += 1;
    if (this.failures >= this.limit && !this.reported) {
      this.reported = true;
      this.onTrouble(url);
    }
  }
}

// The badge and the notice on the map. `currentMapType()` gives the map type shown.
export class TileStatus {
  constructor(map, vpx, currentMapType) {
    this.map = map;
    this.vpx = vpx;
    this.currentMapType = currentMapType;
    this.generation = 0;

    const badge = document.createElement('div');
    badge.className = 'korvane-offline-badge ol-unselectable';
    badge.textContent = OFFLINE_BADGE_TEXT;
    this.badge = new Control({element: badge});
    map.addControl(this.badge);

    const notice = document.createElement('div');
    notice.className = 'korvane-tile-notice ol-unselectable';
    notice.setAttribute('role', 'status');
    const text = document.createElement('span');
    text.className = 'korvane-tile-notice-text';
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'korvane-tile-notice-close';
    close.title = '关闭';
    close.textContent = '×';
    close.addEventListener('click', () => this.hideNotice());
    notice.append(text, close);
    this.noticeText = text;
    this.notice = new Control({element: notice});
    map.addControl(this.notice);

    this.setOffline(vpx.offlineMode === true);
    this.hideNotice();
  }

  // A watch for one tile layer whose addresses carry the provider keys keyNames().
  watch(keyNames) {
    return new TileFailureWatch({
      onTrouble: (url) => this.trouble(url, keyNames()),
      onRecovered: () => this.hideNotice(),
    });
  }

  setOffline(on) {
    this.badge.element.style.display = on ? '' : 'none';
    // Missing files are what offline viewing shows, never a fault.
    this.hideNotice();
  }

  // Forgets what was said: after the map type or the mode changed.
  restart() {
    this.generation += 1;
    this.hideNotice();
  }

  async trouble(url, keyNames) {
    if (this.vpx.offlineMode === true) return;
    const mapType = this.currentMapType();
    const keys = missingKeys(keyNames, this.vpx.serviceKeys);
    if (keys.length > 0) {
      this.showNotice(tileTroubleText('key', {mapName: mapType ? mapType.name : '', keys}));
      return;
    }
    const generation = this.generation;
    const online = typeof navigator === 'undefined' || navigator.onLine !== false;
    const cause = await probeCause(url, globalThis.fetch?.bind(globalThis), online);
    if (generation === this.generation && this.vpx.offlineMode !== true) {
      this.showNotice(tileTroubleText(cause));
    }
  }

  showNotice(text) {
    this.noticeText.textContent = text;
    this.notice.element.style.display = '';
  }

  hideNotice() {
    this.notice.element.style.display = 'none';
  }

  noticeShown() {
    return this.notice.element.style.display !== 'none' ? this.noticeText.textContent : '';
  }
}
