# Formats one man page with every groff warning enabled and fails on any diagnostic,
# since groff itself exits 0 after warnings.
#   cmake -DGROFF=/usr/bin/groff -DPAGE=docs/zreport.1 -P check_man_page.cmake
if(NOT GROFF OR NOT PAGE)
  message(FATAL_ERROR "usage: cmake -DGROFF=<groff> -DPAGE=<page> -P check_man_page.cmake")
endif()
execute_process(
  COMMAND ${GROFF} -ww -z -man ${PAGE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff -ww -z -man ${PAGE} (status ${status}):\n${err}")
endif()
