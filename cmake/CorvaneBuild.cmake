# How our own targets are built: one place for the compiler cache, warnings, Qt's string rules and
# precompiled headers. Included by the root CMakeLists.txt before any of our targets exist.

# A compiler cache, so fresh clones on the same machine (CI) reuse earlier builds: paths under the
# source folder are hashed relative to it and the build folder's path is left out of the hash
# (debug info would otherwise tie every object to one clone); the sloppiness settings let it cache
# objects built with precompiled headers.
find_program(CORVANE_CCACHE ccache)
if(CORVANE_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND}" -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "CCACHE_NOHASHDIR=1" "${CORVANE_CCACHE}")
else()
  message(STATUS "ccache not found: builds are not cached (scripts/install-deps.sh installs it)")
endif()

# corvane_target_defaults(target): warnings on, and no implicit conversion from 8-bit strings to
# QString (every text says whether it is Latin-1 or UTF-8).
function(corvane_target_defaults target)
  # Designated initialisers that leave members at their defaults are intended, not a slip.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
endfunction()

# corvane_precompile(target HEADERS ...): the heavy third-party headers of a large target,
# compiled once per target. Off by default: measured on 2 cores, a cold build gained nothing
# (318 s against 323 s), and a precompiled header holds absolute paths, so the compiler cache can
# no longer share objects between clones (a fresh clone's warm build: 153 s with it, all hits
# without). Turn it on for long-lived single checkouts without ccache.
option(CORVANE_PRECOMPILED_HEADERS "Precompile heavy third-party headers of App and the kit" OFF)
function(corvane_precompile target)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  if(CORVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
  endif()
endfunction()

# CORVANE_SANITIZE: sanitizers for everything this build compiles and links (our libraries, the
# generated messages, the tests and the development server), e.g. "address,undefined" or "thread".
# Qt, gRPC and the C library stay as Debian built them; tests/sanitizers/ holds the suppressions
# for what they report. The asan and tsan presets set it; scripts/sanitize.sh runs them.
set(CORVANE_SANITIZE "" CACHE STRING "Sanitizers: address,undefined | thread | empty for none")
if(CORVANE_SANITIZE)
  if(NOT CORVANE_SANITIZE MATCHES "^(address|undefined|thread|leak)(,(address|undefined|thread|leak))*$")
    message(FATAL_ERROR "CORVANE_SANITIZE: a comma-separated list of address, undefined, thread, leak")
  endif()
  if(CORVANE_SANITIZE MATCHES "thread" AND CORVANE_SANITIZE MATCHES "address|leak")
    message(FATAL_ERROR "CORVANE_SANITIZE: thread cannot be combined with address or leak")
  endif()
  set(corvane_sanitize_flags -fsanitize=${CORVANE_SANITIZE} -fno-omit-frame-pointer)
  if(CORVANE_SANITIZE MATCHES "undefined")
    # Halt at the first report, so the test fails instead of printing and carrying on.
    list(APPEND corvane_sanitize_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${corvane_sanitize_flags})
  add_link_options(${corvane_sanitize_flags})
  message(STATUS "Sanitizers: ${CORVANE_SANITIZE}")
endif()

# CORVANE_BUILD_FUZZ: the libFuzzer target of the care replies (tests/fuzz). Everything this build
# compiles gets the fuzzer's coverage instrumentation; only clang has it.
option(CORVANE_BUILD_FUZZ "Build the fuzz target of the care replies (clang)" OFF)
if(CORVANE_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CORVANE_BUILD_FUZZ needs clang: use the fuzz preset")
  endif()
  # Clang 14 cannot lay out -fsanitize=function's prologue data for coroutines with the coverage
  # instrumentation ("Cannot represent a difference across sections"): that one check is left out.
  add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize=function)
endif()
