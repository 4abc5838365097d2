// Reaches up from the bottom floor into the window.
#include "gui/shell/main_window.h"
