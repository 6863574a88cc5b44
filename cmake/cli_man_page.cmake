# quorvane-cli.1 from `quorvane-cli --help` and each command's --help, in
# English whatever the builder's locale. Run as: cmake -DCLI=... -DHELP2MAN=...
# -DOUTPUT=... -P cli_man_page.cmake
get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
set(include ${dir}/quorvane-cli.h2m)
set(text "[COMMANDS]\n")
foreach(command scan move list back repair)
  execute_process(COMMAND ${CLI} ${command} --help --lang en OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CLI} ${command} --help failed")
  endif()
  # help2man's own markup: a paragraph per command, its help as a literal block.
  string(REPLACE "\\" "\\\\" help "${help}")
  set(text "${text}.SS ${command}\n.nf\n${help}\n.fi\n")
endforeach()
file(WRITE ${include} "${text}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 LANG=C.UTF-8
          ${HELP2MAN} --no-info --no-discard-stderr --name "move application-data folders to another drive"
          --help-option "--help --lang en" --version-option "--version" --include ${include} --output ${OUTPUT} ${CLI}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${CLI}")
endif()
