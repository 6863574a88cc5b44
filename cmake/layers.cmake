# Dependencies point one way: base <- platform <- core <- console <- cli, and
# core <- main/state <- the rest of main. Each library's compile sees only an
# include root of its own, in the build tree, with links to its own source
# folders and those of the layers below; an #include of a higher layer's
# header does not compile.
include_guard(GLOBAL)

set(QV_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)

# qv_layer_root(NAME FOLDER...): the include root NAME with each FOLDER of
# src/ in it; its path in QV_LAYER_ROOT_<NAME>.
function(qv_layer_root name)
  set(root ${QV_LAYER_ROOTS}/${name})
  foreach(folder ${ARGN})
    set(link ${root}/${folder})
    if(NOT IS_SYMLINK ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${link} SYMBOLIC)
    endif()
  endforeach()
  set(QV_LAYER_ROOT_${name} ${root} PARENT_SCOPE)
endfunction()

qv_layer_root(base base)
qv_layer_root(platform base platform)
qv_layer_root(core base platform core)
qv_layer_root(console base platform core console)
qv_layer_root(cli base platform core console cli)
qv_layer_root(state base platform core main/state main/desktop)
qv_layer_root(window base platform core main)

# The target's own and only root; what links it sees this root too, which is
# at or below its own layer.
function(qv_layer target name)
  target_include_directories(${target} PUBLIC ${QV_LAYER_ROOT_${name}})
endfunction()

# qv_layer_test(TARGET OWN UPWARD): with TARGET's include directories, OWN
# compiles and UPWARD is not found. Both headers must exist, so a rename
# cannot make the second check pass by itself.
function(qv_layer_test target own upward)
  foreach(header ${own} ${upward})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/${header})
      message(FATAL_ERROR "layer check: src/${header} is gone; name another header")
    endif()
  endforeach()
  set(dirs "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  set(compile ${CMAKE_CXX_COMPILER} -std=c++23 -fsyntax-only "-I$<JOIN:${dirs},$<SEMICOLON>-I>"
              ${CMAKE_SOURCE_DIR}/tests/layers/probe.cpp "-DQV_OWN=\"${own}\"")
  string(MAKE_C_IDENTIFIER "${target}" name)
  add_test(NAME layers_${name}_sees_its_own COMMAND ${compile} COMMAND_EXPAND_LISTS)
  add_test(NAME layers_${name}_cannot_include_upward COMMAND ${compile} "-DQV_UPWARD=\"${upward}\"" COMMAND_EXPAND_LISTS)
  string(REPLACE "." "\\." pattern "${upward}: No such file or directory")
  set_tests_properties(layers_${name}_cannot_include_upward PROPERTIES PASS_REGULAR_EXPRESSION "${pattern}")
  set_tests_properties(layers_${name}_sees_its_own layers_${name}_cannot_include_upward PROPERTIES LABELS fast)
endfunction()

function(qv_layer_tests)
  qv_layer_test(quorvane_base base/pause.h platform/arguments.h)
  qv_layer_test(quorvane_platform platform/arguments.h core/folder.h)
  qv_layer_test(quorvane_core core/folder.h main/state/captions.h)
  qv_layer_test(quorvane_console console/event_pump.h cli/exit_status.h)
  if(TARGET quorvane-cli)
    qv_layer_test(quorvane-cli cli/exit_status.h main/state/captions.h)
  endif()
  if(TARGET quorvane_state)
    qv_layer_test(quorvane_state main/state/captions.h main/views/widgets.h)
  endif()
endfunction()
