// The decoded story header: the default report of zreport.
#pragma once

void report_header();
void report_header_extension();
