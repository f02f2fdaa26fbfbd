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

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # The package's own papers under /usr/share/doc/corvane-network: the machine-readable copyright
  # file and the changelog. A version without a Debian revision (1.0.0+10) is a native package,
  # whose changelog Debian names changelog.gz (changelog.Debian.gz is for a revision's changes).
  include(GNUInstallDirs)
  set(corvane_package_dir "${CMAKE_BINARY_DIR}/package")
  configure_file("${PROJECT_SOURCE_DIR}/host/linux/copyright.in" "${corvane_package_dir}/copyright"
                 @ONLY)
  execute_process(COMMAND date --utc --rfc-email --date "${CORVANE_RELEASE_DATE}"
                  OUTPUT_VARIABLE CORVANE_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  configure_file("${PROJECT_SOURCE_DIR}/host/linux/changelog.in" "${corvane_package_dir}/changelog"
                 @ONLY)
  find_program(CORVANE_GZIP gzip REQUIRED)
  # The highest level and no name or time stamp, as Debian wants (and the same bytes every build).
  add_custom_command(OUTPUT "${corvane_package_dir}/changelog.gz"
      COMMAND "${CORVANE_GZIP}" -9 -n -k -f "${corvane_package_dir}/changelog"
      DEPENDS "${corvane_package_dir}/changelog"
      COMMENT "Compressing the package's changelog"
      VERBATIM)
  add_custom_target(corvane_package_docs ALL DEPENDS "${corvane_package_dir}/changelog.gz")
  install(FILES "${corvane_package_dir}/copyright" "${corvane_package_dir}/changelog.gz"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")
endif()

include(CPack)
