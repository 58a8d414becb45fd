# Builds the inspector page with emscripten: cmake -DSOURCE_DIR= -DWEB_BUILD_DIR= -P build_page.cmake
find_program(emcc emcc)
if(NOT emcc)
  message("BROWSER-SKIP: emscripten is not installed (Debian package emscripten)")
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WEB_BUILD_DIR}
    -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/emscripten.cmake
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the WebAssembly build failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WEB_BUILD_DIR} -j6 --target web_page RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the page failed")
endif()
