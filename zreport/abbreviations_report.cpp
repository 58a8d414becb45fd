#include "abbreviations_report.h"

AbbreviationLayout measure_abbreviations() { return {}; }
void report_abbreviations() {}
