// Two engine folders on one floor.
#include "export/tile_merge.h"
