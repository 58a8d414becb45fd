# ztools_program(NAME [LINKS library...] [PROGRAM_SOURCES file...])
#
# One tool per folder: every .cpp of the folder except main.cpp (and the PROGRAM_SOURCES,
# parts that only the program links) goes into the static library NAME_core, so the tests
# link the same code the program runs; the program is main.cpp on top of it.
#
# Every program is linked the same way: statically where the toolchain can, on Linux and
# not with the sanitizers (whose runtimes are shared) nor in the fuzz build. The tools run
# once per file, often on small files, and loading the shared C++ runtime would cost more
# than the work itself (most of check's instructions were the dynamic loader's) and be
# most of the resident memory. A failure ends a run with an exception: in a plain static
# link the unwinder first sorts the frame tables of the whole program (a millisecond,
# more than a small run takes), so the link is position-independent with the frame table
# index where the toolchain offers it (-static-pie -Wl,--eh-frame-hdr), plain -static
# otherwise. The Windows cross build links statically through its toolchain file.
include(CheckLinkerFlag)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT ZTOOLS_SANITIZE AND NOT ZTOOLS_FUZZ)
  check_linker_flag(CXX "-static-pie;-Wl,--eh-frame-hdr" ZTOOLS_LINKER_STATIC_PIE)
  check_linker_flag(CXX -static ZTOOLS_LINKER_STATIC)
endif()

# A library the programs link: compiled position-independent when they are static PIEs.
function(ztools_library_for_programs name)
  if(ZTOOLS_LINKER_STATIC_PIE AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT ZTOOLS_SANITIZE AND NOT ZTOOLS_FUZZ)
    target_compile_options(${name} PRIVATE -fPIE)
  endif()
endfunction()

function(ztools_link_statically name)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR ZTOOLS_SANITIZE OR ZTOOLS_FUZZ)
    return()
  endif()
  if(ZTOOLS_LINKER_STATIC_PIE)
    target_compile_options(${name} PRIVATE -fPIE)
    target_compile_options(${name}_core PRIVATE -fPIE)
    target_link_options(${name} PRIVATE -static-pie -Wl,--eh-frame-hdr)
  elseif(ZTOOLS_LINKER_STATIC)
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()
function(ztools_program name)
  cmake_parse_arguments(arg "" "" "LINKS;PROGRAM_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  foreach(file IN LISTS arg_PROGRAM_SOURCES)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  add_library(${name}_core STATIC ${sources})
  target_include_directories(${name}_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(arg_LINKS)
    target_link_libraries(${name}_core PUBLIC ${arg_LINKS})
  endif()
  add_executable(${name} main.cpp ${arg_PROGRAM_SOURCES})
  target_link_libraries(${name} PRIVATE ${name}_core)
  ztools_link_statically(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
