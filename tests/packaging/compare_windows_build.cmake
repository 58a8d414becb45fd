# Runs one command with the program of this build and with the Windows build's program under
# Wine, each in a scratch folder of its own, and fails unless both wrote the same standard
# output, exited alike, and left the same files.
#   cmake -DHOST_PROGRAM= -DWINDOWS_PROGRAM= -DLAUNCHER=wine -DSCRATCH_DIR= -DARGS=a|b -P compare_windows_build.cmake
string(REPLACE "|" ";" ARGS "${ARGS}")
foreach(side host windows)
  file(REMOVE_RECURSE ${SCRATCH_DIR}/${side})
  file(MAKE_DIRECTORY ${SCRATCH_DIR}/${side}/run)
endforeach()
execute_process(COMMAND ${HOST_PROGRAM} ${ARGS}
  WORKING_DIRECTORY ${SCRATCH_DIR}/host/run
  INPUT_FILE /dev/null
  OUTPUT_FILE ${SCRATCH_DIR}/host/stdout
  ERROR_VARIABLE host_err
  RESULT_VARIABLE host_status
  TIMEOUT 600)
execute_process(COMMAND ${LAUNCHER} ${WINDOWS_PROGRAM} ${ARGS}
  WORKING_DIRECTORY ${SCRATCH_DIR}/windows/run
  INPUT_FILE /dev/null
  OUTPUT_FILE ${SCRATCH_DIR}/windows/stdout
  ERROR_VARIABLE windows_err
  RESULT_VARIABLE windows_status
  TIMEOUT 600)

set(failures "")
if(NOT host_status STREQUAL windows_status)
  string(APPEND failures "\nexit status: ${host_status} here, ${windows_status} under Wine")
endif()
file(SIZE ${SCRATCH_DIR}/host/stdout host_size)
if(host_size EQUAL 0)
  string(APPEND failures "\nno standard output to compare: ${host_err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH_DIR}/host/stdout ${SCRATCH_DIR}/windows/stdout
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  file(SIZE ${SCRATCH_DIR}/windows/stdout windows_size)
  string(APPEND failures "\nstandard output differs (${host_size} bytes here, ${windows_size} under Wine)")
endif()
string(REPLACE "\r\n" "\n" windows_err "${windows_err}")
if(NOT host_err STREQUAL windows_err)
  string(APPEND failures "\nstandard error differs:\n${host_err}\n--- under Wine:\n${windows_err}")
endif()
file(GLOB_RECURSE host_files RELATIVE ${SCRATCH_DIR}/host/run ${SCRATCH_DIR}/host/run/*)
file(GLOB_RECURSE windows_files RELATIVE ${SCRATCH_DIR}/windows/run ${SCRATCH_DIR}/windows/run/*)
if(NOT host_files STREQUAL windows_files)
  string(APPEND failures "\nfiles written: '${host_files}' here, '${windows_files}' under Wine")
else()
  foreach(written IN LISTS host_files)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
      ${SCRATCH_DIR}/host/run/${written} ${SCRATCH_DIR}/windows/run/${written} RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      string(APPEND failures "\nwritten file ${written} differs")
    endif()
  endforeach()
endif()
if(failures)
  message(FATAL_ERROR "${HOST_PROGRAM} ${ARGS}:${failures}")
endif()
