# The Linux package: a .deb made by CPack from the install rules (host/CMakeLists.txt).
#   cmake --preset release && cmake --build --preset release --target package
# Its dependencies are Debian's own packages: dpkg-shlibdeps reads them from what the program and
# App link; what is only reached at run time is recommended here.

set(CORVANE_PACKAGE_MAINTAINER "Corvane Network maintainers <packages@corvane.invalid>" CACHE STRING
    "Maintainer field of the .deb")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane-network)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${CORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Look after a partner network's television service")
set(CPACK_PACKAGE_DESCRIPTION [[
Corvane Network is the desktop app with which the staff of a partner network
look after their service: the channel line-up and its numbering, a live mosaic
of every channel, the health of the connection, figures about the homes on the
network, news, an assistant, and problem reports followed as tickets.]])
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)

# 1.0.0+10: the build number sorts newer builds of one version after older ones.
set(CPACK_DEBIAN_PACKAGE_VERSION "${PROJECT_VERSION}+${CORVANE_BUILD_NUMBER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# App is the package's own library (next to the program's RUNPATH), not one of Debian's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/app")
# Reached at run time, so dpkg-shlibdeps cannot see them: the secret service that keeps the saved
# session (without one the app asks to sign in at every start) and the native Wayland platform
# (without it the toolkit's xcb platform, part of libqt6gui6, runs through XWayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, qt6-wayland")

include(CPack)
