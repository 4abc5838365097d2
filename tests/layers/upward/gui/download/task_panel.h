#include "core/area.h"
