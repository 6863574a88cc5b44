# The Windows build's dependencies, all from Debian: fmt and nlohmann/json
# are header-only (only their include folders are exposed), oneTBB and Dear
# ImGui are built from their Debian source packages, which
# `scripts/install-deps.sh --windows` unpacked into QV_WINDOWS_SOURCES.
# oneTBB is built once into the build tree and kept there.

set(QV_WINDOWS_SOURCES ${CMAKE_SOURCE_DIR}/build/windows-sources CACHE PATH "Unpacked imgui and onetbb sources")
set(QV_WINDOWS_DEPS ${CMAKE_BINARY_DIR}/deps)

foreach(src imgui onetbb)
  if(NOT EXISTS ${QV_WINDOWS_SOURCES}/${src})
    message(FATAL_ERROR "${QV_WINDOWS_SOURCES}/${src} is missing: run scripts/install-deps.sh --windows")
  endif()
endforeach()

# --- header-only libraries: their own folders, not the host's /usr/include
function(qv_host_headers target header)
  set(dir ${QV_WINDOWS_DEPS}/include-${target})
  if(NOT EXISTS ${dir}/${header})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK /usr/include/${header} ${dir}/${header} SYMBOLIC)
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${dir})
endfunction()
qv_host_headers(qv_fmt_headers fmt)
qv_host_headers(qv_json_headers nlohmann)
add_library(fmt::fmt ALIAS qv_fmt_headers)
target_compile_definitions(qv_fmt_headers INTERFACE FMT_HEADER_ONLY)
add_library(nlohmann_json::nlohmann_json ALIAS qv_json_headers)
# xxHash is used inline (XXH_INLINE_ALL): its one header is all it needs.
qv_host_headers(qv_xxhash_headers xxhash.h)

# --- oneTBB, static, built once at configure time
set(QV_TBB_PREFIX ${QV_WINDOWS_DEPS}/onetbb)
if(NOT EXISTS ${QV_TBB_PREFIX}/lib/cmake/TBB/TBBConfig.cmake)
  message(STATUS "Building oneTBB for Windows (once; about two minutes)")
  set(build ${QV_WINDOWS_DEPS}/onetbb-build)
  # The nested build runs in another folder: a relative toolchain path would not be found there.
  file(REAL_PATH ${CMAKE_TOOLCHAIN_FILE} toolchain BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${QV_WINDOWS_SOURCES}/onetbb -B ${build} -G Ninja
            -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_INSTALL_PREFIX=${QV_TBB_PREFIX} -DBUILD_SHARED_LIBS=OFF -DTBB_TEST=OFF
            -DTBB_EXAMPLES=OFF -DTBB_STRICT=OFF -DTBBMALLOC_BUILD=OFF
    RESULT_VARIABLE rc OUTPUT_QUIET)
  if(rc EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target install -j2 RESULT_VARIABLE rc OUTPUT_QUIET)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "oneTBB did not build for Windows (see ${build})")
  endif()
endif()
find_package(TBB REQUIRED CONFIG PATHS ${QV_TBB_PREFIX} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

# --- Dear ImGui with the Win32 and DirectX 11 backends
set(imgui ${QV_WINDOWS_SOURCES}/imgui)
add_library(qv_imgui STATIC
  ${imgui}/imgui.cpp ${imgui}/imgui_draw.cpp ${imgui}/imgui_tables.cpp ${imgui}/imgui_widgets.cpp
  ${imgui}/backends/imgui_impl_win32.cpp ${imgui}/backends/imgui_impl_dx11.cpp
  ${imgui}/misc/cpp/imgui_stdlib.cpp)
target_include_directories(qv_imgui SYSTEM PUBLIC ${imgui})
target_compile_options(qv_imgui PRIVATE -w)
target_link_libraries(qv_imgui PUBLIC d3d11 d3dcompiler dxgi dwmapi gdi32 imm32)

# --- GoogleTest from Debian's source copy
if(QV_TESTS)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Defines GTest::gtest, GTest::gtest_main and GTest::gmock itself.
  add_subdirectory(/usr/src/googletest ${QV_WINDOWS_DEPS}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
