#include "story_map.h"

void report_map() {}
