// Entry of the page bundle: style sheets and the page's global functions.
import 'ol/ol.css';
import './page.css';
import {installPage} from './page.js';

installPage(window);
