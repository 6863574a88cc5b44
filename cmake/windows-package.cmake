# The archive users download: Quorvane.exe, the console program
# quorvane-cli.exe and README.txt (version filled in).
set(QV_ZIP_DIR ${CMAKE_BINARY_DIR}/zip)
set(QV_ZIP ${CMAKE_BINARY_DIR}/Quorvane-${PROJECT_VERSION}-win64.zip)
configure_file(data/README-windows.txt.in ${QV_ZIP_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
add_custom_command(OUTPUT ${QV_ZIP}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quorvane> ${QV_ZIP_DIR}/Quorvane.exe
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quorvane-cli> ${QV_ZIP_DIR}/quorvane-cli.exe
  COMMAND ${CMAKE_COMMAND} -E tar cf ${QV_ZIP} --format=zip Quorvane.exe quorvane-cli.exe README.txt
  WORKING_DIRECTORY ${QV_ZIP_DIR}
  DEPENDS quorvane quorvane-cli ${QV_ZIP_DIR}/README.txt
  COMMENT "Packing ${QV_ZIP}")
add_custom_target(quorvane-zip ALL DEPENDS ${QV_ZIP})
