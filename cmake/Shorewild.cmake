# Helpers shared by the subsystem CMakeLists files.

# sw_library(NAME SOURCES... [LINK libs...]): a static library of our own code, with the
# repository root on its include path and our warning set.
function(sw_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE sw_warnings)
endfunction()

# The test binaries whose code runs threads (logging from workers, the socket worker, the
# integrated server, the driver, engines stepped on several threads): the ones the
# ThreadSanitizer build runs.
set(SHOREWILD_TSAN_TESTS platform_tests net_tests server_tests driver_tests app_tests)

# sw_test(NAME SOURCES... [LINK libs...]): a GoogleTest binary registered with CTest.
# Tests run with the build's asset folder as their working directory's neighbour:
# SHOREWILD_ASSETS points at it.
function(sw_test name)
  if(NOT SHOREWILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  set(labels "")
  if(SHOREWILD_TSAN)
    if(NOT name IN_LIST SHOREWILD_TSAN_TESTS)
      # Declared (folders may add dependencies to it) but neither built nor run.
      add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
      return()
    endif()
    set(labels LABELS tsan)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main sw_warnings)
  # One variable only: the discovered tests' properties are a flat name-value list, so a second
  # entry of ENVIRONMENT would be read as a property name. The desktop tests pick OpenAL's null
  # device themselves (tests/desktop/DesktopTestMain.cpp); scripts/tsan.sh exports TSAN_OPTIONS.
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "SHOREWILD_ASSETS=${SHOREWILD_ASSET_DIR}"
               ${labels}
    DISCOVERY_TIMEOUT 60)
endfunction()

# A Google Benchmark program of bench/: `sw_bench(name SOURCES ... LINK ... [ASSETS])`. ctest
# runs one smoke iteration of each case (`<name>_smoke`); speed is read from a full run of the
# binary. ASSETS: it reads the built content pack. Nothing is made without SHOREWILD_BENCH.
function(sw_bench name)
  if(NOT SHOREWILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "ASSETS" "" "SOURCES;LINK" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark sw_warnings)
  if(ARG_ASSETS)
    add_dependencies(${name} sw_assets)
  endif()
  if(SHOREWILD_TESTS)
    add_test(NAME ${name}_smoke COMMAND ${name} --benchmark_min_time=0 --benchmark_repetitions=1)
    if(ARG_ASSETS)
      set_tests_properties(${name}_smoke PROPERTIES ENVIRONMENT "SHOREWILD_ASSETS=${SHOREWILD_ASSET_DIR}")
    endif()
  endif()
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt, in name order,
# so a new subsystem folder is picked up without editing its parent.
function(sw_add_subdirectories)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry IN LISTS entries)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()

# sw_copy_assets(): copies every JSON file under the calling assets folder, subfolders kept,
# into the same folder of ${SHOREWILD_ASSET_DIR} ("assets/Props/HandProp/berry.json" becomes
# the template "Props/HandProp/berry").
function(sw_copy_assets)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.json)
  foreach(file IN LISTS files)
    configure_file(${file} ${SHOREWILD_ASSET_DIR}/${folder}/${file} COPYONLY)
  endforeach()
endfunction()
