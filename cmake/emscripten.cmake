# Build for WebAssembly with Debian's emscripten (package emscripten), for the web page:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
#   cmake --build build-web -j6 --target web_page     # the page in build-web/page
# Each program becomes NAME.js (a loader that makes a fresh instance per call) and NAME.wasm.
# The page runs them in a worker on emscripten's in-memory file system.

# /usr/bin/emcc is a wrapper script: emscripten's own tree holds the platform file.
find_program(ZTOOLS_EMCC emcc REQUIRED)
find_path(ZTOOLS_EMSCRIPTEN_ROOT cmake/Modules/Platform/Emscripten.cmake
  HINTS ENV EMSCRIPTEN /usr/share/emscripten /usr/lib/emscripten NO_DEFAULT_PATH REQUIRED)
include(${ZTOOLS_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# A fatal failure ends a run by throwing to the program's main: emscripten leaves C++
# exceptions off unless asked, and would turn every throw into an abort.
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions")
# MODULARIZE: the loader is a factory, so each run starts from fresh process-wide state;
# INVOKE_RUN=0: the page calls main with the user's arguments; EXIT_RUNTIME=1: the exit
# status and the flush of open streams happen as they would in a process.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-fwasm-exceptions -sMODULARIZE=1 -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,worker -sEXPORTED_RUNTIME_METHODS=FS,callMain")

# The linker's JavaScript minifier loads acorn, which Debian installs among its node
# packages rather than beside emscripten.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()
