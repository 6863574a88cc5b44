# Debian wants man pages and changelogs compressed, and the same bytes from
# every build of the same source: gzip -9n leaves out the name and the time.
include_guard(GLOBAL)
find_program(QV_GZIP gzip REQUIRED)

# qv_install_gzipped(FILE DESTINATION COMPONENT): FILE.gz, made at build time
# beside FILE, installed into DESTINATION as part of COMPONENT.
function(qv_install_gzipped file destination component)
  set(gz ${file}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${QV_GZIP} -9nkf ${file}
    DEPENDS ${file} VERBATIM)
  get_filename_component(name ${gz} NAME)
  string(MAKE_C_IDENTIFIER "qv_gzip_${component}_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${gz})
  install(FILES ${gz} DESTINATION ${destination} COMPONENT ${component})
endfunction()
