// Calls from the page to the program. The program publishes one object named
// "host" over Qt's web channel; calls made before the channel is ready are
// queued and sent in order once it is. Without a host the page works alone
// and calls are dropped.

export const HOST_METHODS = [
  'mapMousemoveEvent',
  'mapZoomChangedEvent',
  'mapCenterChangedEvent',
  'plotLatlngsEvent',
  'areaClearedEvent',
  'mapBoundsChangedEvent',
  'mapMarkerClickEvent',
  'mapMarkerDblClickEvent',
  'markerCompletedEvent',
  'plotElevationEvent',
  'ExecJsReturnValueEvent',
];

export class HostBridge {
  constructor() {
    this.host = null;
    this.pending = [];
    this.expectingHost = false;
  }

  // Connects through the page's QWebChannel when the program provides one.
  connect(win) {
    try {
      if (win.qt && win.qt.webChannelTransport && typeof win.QWebChannel === 'function') {
        this.expectingHost = true;
        new win.QWebChannel(win.qt.webChannelTransport, (channel) => this.setHost(channel.objects.host));
      }
    } catch (e) {
      // No channel: the page runs without a host.
    }
  }

  setHost(host) {
    this.host = host || null;
    if (!this.host) return;
    const queued = this.pending;
    this.pending = [];
    for (const [name, args] of queued) this.send(name, args);
  }

  call(name, ...args) {
    if (this.host) this.send(name, args);
    else if (this.expectingHost) this.pending.push([name, args]);
  }

  send(name, args) {
    try {
      const fn = this.host[name];
      if (typeof fn === 'function') fn.apply(this.host, args);
    } catch (e) {
      // A failing host call must never break the page.
    }
  }
}

// The host… wrappers: hostMapZoomChangedEvent calls mapZoomChangedEvent, and
// so on.
export function createHostWrappers(bridge) {
  const wrappers = {};
  for (const name of HOST_METHODS) {
    const wrapper = 'host' + name.charAt(0).toUpperCase() + name.slice(1);
    wrappers[wrapper] = (...args) => bridge.call(name, ...args);
  }
  return wrappers;
}
