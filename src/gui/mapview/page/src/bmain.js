// Entry of the Baidu page bundle: the map page on Baidu's projection and tile grid, with the
// Baidu map types and the tile-number functions of the Baidu page. Style sheets come from the
// main bundle's korvane-map.css.
import {installBaiduPage} from './baidupage.js';

installBaiduPage(window);
