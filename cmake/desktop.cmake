# The desktop side of the Linux program: the icon in its sizes (made from the
# SVG at build time), the menu entry, the AppStream metainfo, the man page
# and what `make install` puts where (the install component `window`).
include(GNUInstallDirs)
include(${CMAKE_SOURCE_DIR}/cmake/gzip.cmake)

find_program(QV_RSVG rsvg-convert REQUIRED)
set(QV_ICON_SVG ${CMAKE_SOURCE_DIR}/data/quorvane.svg)
set(QV_ICON_SIZES 16 24 32 48 64 128 256)
set(QV_ICON_DIR ${CMAKE_BINARY_DIR}/icons)

set(QV_ICON_PNGS)
foreach(size ${QV_ICON_SIZES})
  set(png ${QV_ICON_DIR}/${size}/quorvane.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_ICON_DIR}/${size}
    COMMAND ${QV_RSVG} -w ${size} -h ${size} -o ${png} ${QV_ICON_SVG}
    DEPENDS ${QV_ICON_SVG} VERBATIM)
  list(APPEND QV_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT window)
endforeach()
add_custom_target(quorvane_icons ALL DEPENDS ${QV_ICON_PNGS})

# The window's own icon: the 64 px picture, carried inside the program.
set(QV_WINDOW_ICON_SRC ${CMAKE_BINARY_DIR}/generated/window_icon_png.cpp)
add_custom_command(OUTPUT ${QV_WINDOW_ICON_SRC}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${QV_ICON_DIR}/64/quorvane.png -DOUTPUT=${QV_WINDOW_ICON_SRC}
          -DNAME=window_icon_png -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
  DEPENDS ${QV_ICON_DIR}/64/quorvane.png ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake VERBATIM)
# The window's library lives in another folder: it waits for this target.
add_custom_target(quorvane_window_icon DEPENDS ${QV_WINDOW_ICON_SRC})

# Honours SOURCE_DATE_EPOCH, so a reproducible build dates the release by its source.
string(TIMESTAMP QV_RELEASE_DATE "%Y-%m-%d" UTC)
set(QV_METAINFO ${CMAKE_BINARY_DIR}/org.kestrun.Quorvane.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/data/quorvane.metainfo.xml.in ${QV_METAINFO} @ONLY)

install(FILES ${QV_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
install(FILES ${CMAKE_SOURCE_DIR}/data/quorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
install(FILES ${QV_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)

# The window's man page, written by hand: it has no --help to make one from.
set(QV_WINDOW_MAN ${CMAKE_BINARY_DIR}/man/quorvane.1)
configure_file(${CMAKE_SOURCE_DIR}/data/quorvane.1.in ${QV_WINDOW_MAN} @ONLY)
qv_install_gzipped(${QV_WINDOW_MAN} ${CMAKE_INSTALL_MANDIR}/man1 window)
