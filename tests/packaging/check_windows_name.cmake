# Starts a Windows program the way a user at a Windows prompt does, by its name alone (cmd
# finds it on the path), and checks that the usage text names it as typed.
#   cmake -DLAUNCHER=wine -DPROGRAM_DIR=<build-mingw> -DTOOL=zreport -DSCRATCH_DIR= -P check_windows_name.cmake
file(REMOVE_RECURSE ${SCRATCH_DIR})
file(MAKE_DIRECTORY ${SCRATCH_DIR})
string(REPLACE "/" "\\" windows_dir "Z:${PROGRAM_DIR}/${TOOL}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "WINEPATH=${windows_dir}" ${LAUNCHER} cmd /c ${TOOL}
  WORKING_DIRECTORY ${SCRATCH_DIR}
  INPUT_FILE /dev/null
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 120)
string(REGEX MATCH "^[^\r\n]*" first_line "${err}")
if(NOT first_line MATCHES "^usage: ${TOOL} ")
  message(FATAL_ERROR "${TOOL} typed at a Windows prompt: the usage line is '${first_line}'\n${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "${TOOL} without arguments wrote to standard output: ${out}")
endif()
if(NOT status EQUAL 1)
  message(FATAL_ERROR "${TOOL} without arguments: exit status ${status}, not 1")
endif()
