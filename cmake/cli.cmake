# quorvane-cli, and the library it shares with quorvane-bench: the console
# programs' event pump and recovery notes (src/console). The command line's
# own lookups, output and commands are the program's (src/cli).
if(WIN32)
  qv_host_headers(qv_cli11_headers CLI)
  add_library(CLI11::CLI11 ALIAS qv_cli11_headers)
else()
  find_package(CLI11 CONFIG REQUIRED)
endif()

file(GLOB QV_CONSOLE_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/console/*.cpp)
add_library(quorvane_console STATIC ${QV_CONSOLE_SRC})
target_link_libraries(quorvane_console PUBLIC quorvane_core)
qv_layer(quorvane_console console)

file(GLOB QV_CLI_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/cli/*.cpp)
add_executable(quorvane-cli ${QV_CLI_SRC})
target_link_libraries(quorvane-cli PRIVATE quorvane_console CLI11::CLI11)
qv_layer(quorvane-cli cli)

if(WIN32)
  # A console program (the default subsystem) beside the window's GUI one.
  qv_windows_resources(quorvane-cli quorvane-cli)
else()
  install(TARGETS quorvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
  # The man page is made from the program's own --help, each command's included.
  find_program(QV_HELP2MAN help2man REQUIRED)
  set(QV_CLI_MAN ${CMAKE_BINARY_DIR}/man/quorvane-cli.1)
  add_custom_command(OUTPUT ${QV_CLI_MAN}
    COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:quorvane-cli> -DHELP2MAN=${QV_HELP2MAN} -DOUTPUT=${QV_CLI_MAN}
            -P ${CMAKE_SOURCE_DIR}/cmake/cli_man_page.cmake
    DEPENDS quorvane-cli ${CMAKE_SOURCE_DIR}/cmake/cli_man_page.cmake VERBATIM)
  add_custom_target(quorvane_cli_man ALL DEPENDS ${QV_CLI_MAN})
  include(${CMAKE_SOURCE_DIR}/cmake/gzip.cmake)
  qv_install_gzipped(${QV_CLI_MAN} ${CMAKE_INSTALL_MANDIR}/man1 cli)
endif()

if(NOT WIN32)
  # Shell completion where bash-completion and zsh look for it.
  install(FILES ${CMAKE_SOURCE_DIR}/data/completions/quorvane-cli.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quorvane-cli COMPONENT cli)
  install(FILES ${CMAKE_SOURCE_DIR}/data/completions/_quorvane-cli
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions COMPONENT cli)
endif()
