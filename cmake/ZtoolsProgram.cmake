# ztools_program(NAME [LINKS library...] [PROGRAM_SOURCES file...])
#
# One tool per folder: every .cpp of the folder except main.cpp (and the PROGRAM_SOURCES,
# parts that only the program links) goes into the static library NAME_core, so the tests
# link the same code the program runs; the program is main.cpp on top of it.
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
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
