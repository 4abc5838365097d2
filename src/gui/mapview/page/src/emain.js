// Entry of the elevation page's bundle.
import {installElevationPage} from './elevationpage.js';

installElevationPage(window);
