// Defaults of the map page's state. The program's settings replace them when the page loads
// (vpx_config.js); this file is never rewritten. The map type constants (vpx.MAPABC_ROAD ...)
// and the named constants (vpx.NOKIA_TOKES ...) come from the catalogue.
var vpx = {};
vpx.map = null;

// Tile versions, language and hosts.
vpx.GOOGLE_M_VER = "306";
vpx.GOOGLE_H_VER = "306";
vpx.GOOGLE_S_VER = "174";
vpx.languageCode = "zh-cn";
vpx.mapsever = "http://mt{0}.google.cn";
vpx.bingMapsTilegeneration = '2727';
vpx.GOOGLE_HD_VER = "";
vpx.STYLE_PARAMS_URL = "";
// Keys of services that ask for one; empty unless the program provides them.
vpx.serviceKeys = { AppleVendorKey: "", NokiaAppId: "", NokiaToken: "", TiandituKey: "" };

// Start view.
vpx.DEFAULT_MAPTYPE_INDEX = 4;
vpx.DEFAULT_LATITUDE = 23.540307;
vpx.DEFAULT_LONGITUDE = 111.772463;
vpx.DEFAULT_ZOOM = 4;

// Display switches.
vpx.offlineMode = false;
vpx.TILE_PATH = "C:\\GPSCache\\";
vpx.showCoordGrid = false;
vpx.showCopyright = true;
vpx.showAreaLabel = true;
vpx.showResolutionMapScale = false;

// Page state.
vpx.TILE_SIZE = 512;
vpx.currentZoom = 4;
vpx.overlayExists = false;
vpx.coordGridExists = false;
vpx.trafficTileLayerExists = false;
vpx.mapTypeIds = [];
vpx.copyrights = {};
vpx.copyrightNode = null;

// Style of drawn and shown shapes.
vpx.polyOptions = {
strokeColor: "#009ad6",
fillColor : "#009ad6",
geodesic: false,
draggable: false,
fillOpacity: 0.15,
strokeWeight: 3,
strokeOpacity:0.85,
clickable: true,
editable: true
};

// Shapes, markers and the GPS position.
vpx.customPolygon = null;
vpx.clearButton = null;
vpx.rulerPolyline = null;
vpx.marker = null;
vpx.markers = {};
vpx.pois = {};
vpx.tempMarkerCount = 0;
vpx.markerClusterer = null;
vpx.markerManager = null;
vpx.infowindow = null;
vpx.drawingManager = null;
vpx.navigationMarker = null;
vpx.navigationCircle = null;
vpx.previousPoint = null;
vpx.totalDistance = 0;
vpx.polylines = [];
vpx.defaultIconName="MapMarker_AA.png";
vpx.markerMinZoom=0;
vpx.markerClustererMaxZoom=14;
vpx.labelVisible=true;
