// Settings of the map page. The program rewrites the lines that hold its
// settings before every load; every other line stays as it is written here.
var vpx = {};
vpx.map = null;

// Map types, numbered as the program numbers them.
vpx.MAPABC_ROAD = 0;
vpx.MAPABC_ROAD_EN = 1;
vpx.MAPABC_ROAD_ZH_EN = 2;
vpx.MAPABC_SATELLITE = 3;
vpx.MAPABC_HYBRID = 4;
vpx.GOOGLE_ROAD = 5;
vpx.GOOGLE_SATELLITE = 6;
vpx.GOOGLE_SATELLITE_EN = 7;
vpx.GOOGLE_HYBRID = 8;
vpx.GOOGLE_TERRAIN = 9;
vpx.GOOGLE_ROAD_NOLABEL = 10;
vpx.GOOGLE_HYBRID_NOLABEL = 11;
vpx.GOOGLE_TERRAIN_NOLABEL = 12;
vpx.SOSO_ROAD = 13;
vpx.SOSO_SATELLITE = 14;
vpx.SOSO_HYBRID = 15;
vpx.SOSO_TERRAIN = 16;
vpx.YAHOO_ROAD = 17;
vpx.YAHOO_SATELLITE = 18;
vpx.NOKIA_ROAD = 19;
vpx.NOKIA_SATELLITE = 20;
vpx.NOKIA_HYBRID = 21;
vpx.NOKIA_TERRAIN = 22;
vpx.BING_ROAD_CN = 23;
vpx.BING_ROAD = 24;
vpx.BING_ROAD_TW = 25;
vpx.BING_SATELLITE = 26;
vpx.BING_HYBRID = 27;
vpx.SUPERMAP_ROAD = 28;
vpx.SMARTEARTH_ROAD = 29;
vpx.ARCGIS_Community = 30;
vpx.ARCGIS_StreetColor = 31;
vpx.ARCGIS_StreetWarm = 32;
vpx.ARCGIS_StreetCold = 33;
vpx.ARCGIS_StreetGray = 34;
vpx.ARCGIS_CommunityENG = 35;
vpx.ARCGIS_SATELLITE = 36;
vpx.TDT_ROAD = 37;
vpx.TDT_SATELLITE = 38;
vpx.TDT_HYBRID = 39;
vpx.TDT_TERRAIN = 40;
vpx.TOPOMAPPER_TERRAIN = 41;
vpx.PhysicalRelief = 42;
vpx.SHIPXY = 43;
vpx.OSM_ROAD = 44;
vpx.EARTH_NIGHT = 45;
vpx.NAVINFO_ROAD = 46;
vpx.NAVINFO_HYBRID = 47;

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
