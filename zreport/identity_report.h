// zreport -b: the story's IFID and identity, and for a Blorb file its chunks, resources
// and bibliographic record.
#pragma once

void report_identity();
