# libFuzzer targets. The main build uses g++, so each fuzz folder's targets are built by a
# nested clang build (its clang/ subfolder) with -fsanitize=fuzzer,address,undefined, and ctest
# runs each target for a short bounded time. Without a working clang and libFuzzer runtime (a
# separate Debian package) the fuzzers are skipped with a status line.

# Finds clang++ and proves it links a libFuzzer target with ASan/UBSan, once per configure.
function(sw_fuzz_toolchain out)
  get_property(checked GLOBAL PROPERTY SW_FUZZ_TOOLCHAIN_CHECKED)
  if(checked)
    get_property(ok GLOBAL PROPERTY SW_FUZZ_CLANGXX_OK)
    set(${out} "${ok}" PARENT_SCOPE)
    return()
  endif()
  find_program(SW_FUZZ_CLANGXX NAMES clang++ clang++-14)
  set(ok "")
  if(SW_FUZZ_CLANGXX)
    set(probe_dir ${CMAKE_BINARY_DIR}/fuzz-probe)
    file(MAKE_DIRECTORY ${probe_dir})
    file(WRITE ${probe_dir}/probe.cpp
      "#include <cstddef>\n#include <cstdint>\n"
      "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
    execute_process(
      COMMAND ${SW_FUZZ_CLANGXX} -fsanitize=fuzzer,address,undefined ${probe_dir}/probe.cpp -o ${probe_dir}/probe
      RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(probe_result EQUAL 0)
      set(ok ${SW_FUZZ_CLANGXX})
    else()
      message(STATUS "fuzz: clang cannot link libFuzzer with ASan/UBSan, fuzzers skipped")
    endif()
  else()
    message(STATUS "fuzz: clang++ not found, fuzzers skipped")
  endif()
  set_property(GLOBAL PROPERTY SW_FUZZ_TOOLCHAIN_CHECKED ON)
  set_property(GLOBAL PROPERTY SW_FUZZ_CLANGXX_OK "${ok}")
  set(${out} "${ok}" PARENT_SCOPE)
endfunction()

# sw_clang_fuzzers(NAME group TARGETS t... [SEEDS dir] [EXTRA_ARGS args...]): builds the
# targets of ${CMAKE_CURRENT_SOURCE_DIR}/clang and registers a ten-second ctest run of each.
function(sw_clang_fuzzers)
  cmake_parse_arguments(ARG "" "NAME;SEEDS" "TARGETS;EXTRA_ARGS" ${ARGN})
  if(NOT SHOREWILD_FUZZ)
    return()
  endif()
  sw_fuzz_toolchain(clangxx)
  if(NOT clangxx)
    return()
  endif()
  include(ExternalProject)
  set(fuzz_bin ${CMAKE_CURRENT_BINARY_DIR}/clang)
  set(byproducts "")
  foreach(target IN LISTS ARG_TARGETS)
    list(APPEND byproducts ${fuzz_bin}/${target})
  endforeach()
  # The nested build runs its own Ninja, which knows nothing of the outer one's job count:
  # SHOREWILD_JOBS bounds it the same way, and the outer compiler launcher (ccache) is reused.
  set(build_jobs "")
  if(DEFINED ENV{SHOREWILD_JOBS})
    set(build_jobs --parallel $ENV{SHOREWILD_JOBS})
  endif()
  set(launcher "")
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  ExternalProject_Add(${ARG_NAME}
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/clang
    BINARY_DIR ${fuzz_bin}
    CMAKE_ARGS
      -DCMAKE_CXX_COMPILER=${clangxx}
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DSW_ROOT=${PROJECT_SOURCE_DIR}
      ${launcher}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> ${build_jobs}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${byproducts})
  if(NOT SHOREWILD_TESTS)
    return()
  endif()
  set(seeds "")
  if(ARG_SEEDS)
    set(seeds ${ARG_SEEDS})
  endif()
  foreach(target IN LISTS ARG_TARGETS)
    file(MAKE_DIRECTORY ${fuzz_bin}/${target}_corpus)
    add_test(NAME ${target}
      COMMAND ${fuzz_bin}/${target} -max_total_time=10 -rss_limit_mb=2048 -print_final_stats=1 ${ARG_EXTRA_ARGS}
              ${fuzz_bin}/${target}_corpus ${seeds})
    set_tests_properties(${target} PROPERTIES TIMEOUT 120
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;SHOREWILD_ASSETS=${SHOREWILD_ASSET_DIR}")
  endforeach()
endfunction()
