# The icon, manifest and version resource of the Windows programs. The icon
# is drawn from data/quorvane.svg at build time (rsvg-convert), packed by
# scripts/make-ico.py.
enable_language(RC)
find_program(QV_RSVG_CONVERT rsvg-convert REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QV_RES_DIR ${CMAKE_BINARY_DIR}/resources)
set(QV_ICON ${QV_RES_DIR}/quorvane.ico)
set(QV_ICON_PNGS)
foreach(size 16 20 24 32 40 48 64 256)
  set(png ${QV_RES_DIR}/quorvane-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${QV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/data/quorvane.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/data/quorvane.svg)
  list(APPEND QV_ICON_PNGS ${png})
endforeach()
add_custom_command(OUTPUT ${QV_ICON}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make-ico.py ${QV_ICON} ${QV_ICON_PNGS}
  DEPENDS ${QV_ICON_PNGS} ${CMAKE_SOURCE_DIR}/scripts/make-ico.py)
add_custom_target(quorvane_icon DEPENDS ${QV_ICON})

set(QV_MANIFEST ${QV_RES_DIR}/quorvane.manifest)
configure_file(data/windows/quorvane.manifest.in ${QV_MANIFEST} @ONLY)

# One resource script per program: its own file name in the version block.
function(qv_windows_resources target name)
  set(QV_RC_NAME ${name})
  set(rc ${QV_RES_DIR}/${name}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/data/windows/quorvane.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${QV_ICON};${QV_MANIFEST}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} quorvane_icon)
endfunction()
