// One window feature reaching into another on its own floor.
#include "gui/download/task_panel.h"
