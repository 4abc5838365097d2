// Applies what the program hands the page when it loads (window.vpxConfig, one JSON object) to
// vpx: "settings" holds vpx members (objects such as polyOptions are merged member by member),
// "sources" the user's host overrides of the map catalogue. Without it the page keeps the
// defaults of its settings script.
(function (config) {
  if (typeof vpx !== 'object' || vpx === null) return;
  vpx.sourceOverrides = [];
  if (!config || typeof config !== 'object') return;
  var settings = config.settings || {};
  Object.keys(settings).forEach(function (key) {
    var value = settings[key];
    var current = vpx[key];
    if (value && typeof value === 'object' && !Array.isArray(value) && current && typeof current === 'object') {
      Object.keys(value).forEach(function (inner) { current[inner] = value[inner]; });
    } else {
      vpx[key] = value;
    }
  });
  if (Array.isArray(config.sources)) vpx.sourceOverrides = config.sources;
  // A custom property takes the text as a value of its own; a text that is no colour leaves the
  // labels in their inherited colour.
  if (typeof vpx.labeledMarkerColor === 'string' && typeof document === 'object') {
    document.documentElement.style.setProperty('--labeled-marker-color', vpx.labeledMarkerColor);
  }
})(typeof window === 'object' ? window.vpxConfig : undefined);
