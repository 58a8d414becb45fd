// The story file map: every data area sorted by address, with the gaps between them.
#pragma once

void report_map();
