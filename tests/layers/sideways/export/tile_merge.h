#include "download/job.h"
