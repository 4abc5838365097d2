// Defaults of the Baidu map page's state. The program's settings replace them when the page
// loads (vpx_config.js); this file is never rewritten.
var BMAP_NORMAL_MAP_HD = null;
var BMAP_HYBRID_MAP_HD = null;
var BMAP_STYLE_LIGHT = null;
var BMAP_STYLE_DARK = null;
var BMAP_STYLE_REDALERT = null;
var BMAP_STYLE_GOOGLELITE = null;
var BMAP_STYLE_GRASSGREEN = null;
var BMAP_STYLE_MIDNIGHT = null;
var BMAP_STYLE_PINK = null;
var BMAP_STYLE_DARKGREEN = null;
var BMAP_STYLE_BLUISH = null;
var BMAP_STYLE_GRAYSCALE = null;
var BMAP_STYLE_HARDEDGE = null;

var vpx = {};
vpx.showCopyright = false;
vpx.DEFAULT_LATITUDE = 36.81574;
vpx.DEFAULT_LONGITUDE = 110.95417;
vpx.DEFAULT_ZOOM = 5;
vpx.DEFAULT_MAPTYPE_INDEX = 0;
vpx.showAreaLabel = true;
vpx.showResolutionMapScale = false;
vpx.scaledDrawingBar = false;
vpx.offsetX = -57;
vpx.offsetY = -7;

// Style of drawn and shown shapes.
vpx.styleOptions = {
strokeColor: "#009ad6",
fillColor : "#009ad6",
strokeWeight: 3,
strokeOpacity:0.95,
fillOpacity: 0.15,
strokeStyle: 'solid'
};
vpx.labelStyleOptions = { borderColor: "#808080", color: "#333", padding: "1px 3px 1px 3px", borderRadius: "2px", backgroundColor: "#F4F4F4" };

// Version stamps of the Baidu tiles.
vpx.normalUDT="20140522";
vpx.normalVer="024";
vpx.satelliteUDT="20140117";
vpx.satelliteVer="009";
vpx.satelliteStreetUDT="20140522";
vpx.satelliteStreetVer="024";

// Marker defaults.
vpx.defaultIconName="MapMarker_AA.png";
vpx.markerClustererMaxZoom=14;
vpx.labelVisible=true;

// Page state.
vpx.map = null;
vpx.label = null;
vpx.markers = {};
vpx.markerClusterer = null;
vpx.pois = {};
vpx.tempMarkerCount = 0;
vpx.projection = null;
vpx.drawingManager = null;
vpx.boundary = null;
vpx.customPolygon = null;
vpx.hasTrafficTileLayer = false;
