# The build's identity, read by the app's build and by the updater's fuzz build: the version people
# see, the build number the updater compares (the bundle version on macOS, part of the package's
# version on Linux: 1.0.0+10), and the release's date in the package's AppStream metadata.
set(CORVANE_VERSION 1.0.0)
set(CORVANE_BUILD_NUMBER 10)
set(CORVANE_RELEASE_DATE "2026-12-16")
