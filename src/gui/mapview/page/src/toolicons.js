// The drawing tool bar's icons, drawn as small SVG images so that they look the same on every
// system, whatever fonts it has.

const STROKE = 'fill="none" stroke="#333" stroke-width="1.6" stroke-linejoin="round" stroke-linecap="round"';

const SHAPES = {
  // An open hand: four fingers, a thumb and the palm.
  hand: '<path fill="#333" d="M5 9V4.5a1 1 0 0 1 2 0V8h.4V3a1 1 0 0 1 2 0v5h.4V3.5a1 1 0 0 1 2 0V8.5h.4V5.5' +
    'a1 1 0 0 1 2 0V11c0 3.3-2 5.5-5 5.5-2.2 0-3.3-1-4.3-2.6L2.3 10.6a1 1 0 0 1 1.6-1.1L5 10.8z"/>',
  flag: `<path ${STROKE} d="M4.5 16.5V2.5"/><path fill="#333" d="M5 3h9.5l-2.5 3.5 2.5 3.5H5z"/>`,
  line: `<path ${STROKE} d="M2.5 14.5l4.5-6 4 3 4.5-8"/>` +
    '<g fill="#333"><circle cx="2.5" cy="14.5" r="1.5"/><circle cx="7" cy="8.5" r="1.5"/>' +
    '<circle cx="11" cy="11.5" r="1.5"/><circle cx="15.5" cy="3.5" r="1.5"/></g>',
  circle: `<circle ${STROKE} cx="9" cy="9" r="6.5"/>`,
  polygon: `<path ${STROKE} d="M9 2.2l6.6 4.8-2.5 7.8H4.9L2.4 7z"/>`,
  rectangle: `<rect ${STROKE} x="2.5" y="4.5" width="13" height="9"/>`,
};

export const TOOL_ICON_SIZE = 18;

// A data URL of the icon `name` (one of the SHAPES).
export function toolIconUrl(name) {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${TOOL_ICON_SIZE}" height="${TOOL_ICON_SIZE}" ` +
    `viewBox="0 0 18 18">${SHAPES[name]}</svg>`;
  return 'data:image/svg+xml,' + encodeURIComponent(svg);
}

export const TOOL_ICON_NAMES = Object.keys(SHAPES);
