# make package: two .deb files. quorvane-cli holds the command line, its man
# page and completions and links no GUI library, so a server takes it alone;
# quorvane, the window, depends on the very same version of it. Each install
# rule names its component (cli or window); each package gets its own
# copyright and changelog, as Debian wants.
include(GNUInstallDirs)
include(${CMAKE_SOURCE_DIR}/cmake/gzip.cmake)

# The Debian revision: raised when only the packaging changes.
set(QV_DEB_RELEASE 1)
set(QV_DEB_VERSION ${PROJECT_VERSION}-${QV_DEB_RELEASE})

# Dated like the metainfo: by SOURCE_DATE_EPOCH when a reproducible build sets it.
string(TIMESTAMP QV_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(QV_DEB_DIR ${CMAKE_BINARY_DIR}/debian)
configure_file(${CMAKE_SOURCE_DIR}/data/debian/changelog.in ${QV_DEB_DIR}/changelog.Debian @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/debian/copyright ${QV_DEB_DIR}/copyright @ONLY)
foreach(component window cli)
  set(package quorvane)
  if(component STREQUAL cli)
    set(package quorvane-cli)
  endif()
  set(doc ${CMAKE_INSTALL_DATADIR}/doc/${package})
  install(FILES ${QV_DEB_DIR}/copyright DESTINATION ${doc} COMPONENT ${component})
  qv_install_gzipped(${QV_DEB_DIR}/changelog.Debian ${doc} ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR Kestrun)
set(CPACK_PACKAGE_CONTACT ${QV_MAINTAINER})
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli window)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QV_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE quorvane)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The dependencies on libraries come from what each program actually links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME quorvane-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "move application-data folders to another drive (command line)
Quorvane frees space on the system drive. quorvane-cli measures the
first-level folders of the two application-data roots (~/.local/share and
~/.config, or LOCALAPPDATA and APPDATA when set), moves the chosen ones to a
target root on another drive and leaves a symbolic link at each old place,
so the programs that use them keep working. It lists the relocated folders
and the state of each, moves them back and repairs their links, with JSON
output and distinct exit codes for scripts.

This package needs no graphical libraries: it suits servers. The window is
in the package quorvane.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME quorvane)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
    "quorvane-cli (= ${QV_DEB_VERSION}), fonts-noto-cjk | fonts-wqy-microhei, fonts-symbola, libgl1-mesa-dri")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "xdg-utils, zenity | kdialog")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "move application-data folders to another drive, in a window
Quorvane frees space on the system drive by moving large application-data
folders to another drive and leaving a symbolic link at each old place. Its
window lists the large folders of both roots with what is known about each
(who uses it, what breaks behind a link, how much it grew) and about the
target drive, moves the ticked ones with a progress bar that can pause, and
lists the relocated folders to move back or repair.

The command line, quorvane-cli, is in its own package, which this one
depends on.")
include(CPack)
