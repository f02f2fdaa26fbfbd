# The build's identity, read by the app's build and by the updater's fuzz build: the version people
# see, the build number the updater compares (the bundle version on macOS, part of the package's
# version on Linux: 1.0.0+10), and the release's date in the package's AppStream metadata.
set(CORVANE_VERSION 1.0.0)
# The one source of the build number the updater compares: a build setting, generated into the
# app's identity, the bundle's CFBundleVersion and the package's version, so they never disagree.
set(CORVANE_BUILD_NUMBER 10 CACHE STRING "Build number of this release (a positive decimal integer)")
if(NOT CORVANE_BUILD_NUMBER MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "CORVANE_BUILD_NUMBER must be a positive decimal integer, not '${CORVANE_BUILD_NUMBER}'")
endif()
set(CORVANE_RELEASE_DATE "2026-12-16")
