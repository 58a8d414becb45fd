#include "dictionary_report.h"

DictionaryLayout measure_dictionary() { return {}; }
void report_dictionary(int) {}
