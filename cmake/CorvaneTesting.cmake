# corvane_add_test(name SOURCES ... LIBS ...): a Qt Test executable that runs headless under ctest.
function(corvane_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(CORVANE_SANITIZE)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4") # sanitized code runs two to ten times slower
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  # Shared set-up is included by folder: #include "fakes/dev_session.h".
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
      CORVANE_MAKE_CERTIFICATES="${CMAKE_SOURCE_DIR}/scripts/make-certificates.sh"
      CORVANE_TEST_CERTS_DIR="${CORVANE_CERTS_DIR}")
  add_dependencies(${name} dev_certificates)
  target_compile_definitions(${name} PRIVATE CORVANE_DEVSERVER_PATH="$<TARGET_FILE:corvane-devserver>")
  add_dependencies(${name} corvane-devserver)
  corvane_target_defaults(${name})
  add_test(NAME ${name} COMMAND ${name} -platform offscreen)
  set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT ${ARG_TIMEOUT})
endfunction()
