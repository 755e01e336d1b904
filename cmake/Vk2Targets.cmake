# Helpers that give every deliverable and test the same shape.

# Sources of a folder, found by pattern so that adding a file needs no CMake edit.
function(vk2_glob_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Drops the sources whose path inside the tree, written with a leading "/", matches <regex>.
# Matching the absolute path would let the folders the clone lies in (".../control/velkora2")
# take sources out.
function(vk2_exclude_sources var regex)
  set(kept)
  foreach(source IN LISTS ${var})
    file(RELATIVE_PATH inside ${PROJECT_SOURCE_DIR} ${source})
    if(NOT "/${inside}" MATCHES "${regex}")
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# A module: a shared object named <name>.so that exports only the three module entry points.
function(vk2_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
  target_link_libraries(${name} PRIVATE vk2_component vk2_platform ${M_LIBS})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  # Test modules are not the player's.
  if(NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests(/|$)")
    add_dependencies(vk2_program ${name})
  endif()
  # clang leaves a sanitizer's runtime out of shared objects (the executable carries it), so
  # their sanitizer calls stay undefined until load; every other build checks for undefined names.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (VK2_SANITIZE OR VK2_TSAN OR VK2_BUILD_FUZZ)))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# Builds everything the player is made of (what scripts/run-player.sh builds): the test command
# builds it in its Release build too, with g++, so the player's own build is checked.
add_custom_target(vk2_program)

# Builds every executable that carries stress tests (the ThreadSanitizer run builds only these),
# and every one that carries long tests (the Release run builds only these and the benchmarks).
add_custom_target(vk2_stress_tests)
add_custom_target(vk2_long_tests)

# gtest prints this for a test that skipped itself; CTest then reports it as not run.
set(VK2_GTEST_SKIP_MARK "\\[  SKIPPED \\]")

# Test code (test executables and their support libraries) is compiled often and run briefly:
# no optimisation, and the test headers precompiled once (vk2_test_pch in tests/).
# Test code is never linked into a shared object, so it keeps the compiler's own position-
# independence setting (no -fPIC/-fPIE of CMake's): one precompiled header then serves test
# libraries and test executables alike.
# Under the sanitizers, test code keeps AddressSanitizer but not UndefinedBehaviorSanitizer: its
# checks guard the program's own code, which keeps them, and in test code they cost a third of
# the compile time of the sanitizer build.
set(VK2_TEST_COMPILE_OPTIONS -O0)
if(VK2_SANITIZE)
  list(APPEND VK2_TEST_COMPILE_OPTIONS -fno-sanitize=undefined)
endif()
if(VK2_BUILD_FUZZ)
  # Nothing fuzzes test code: it goes without the fuzzer's coverage instrumentation.
  list(APPEND VK2_TEST_COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()
function(vk2_test_code target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${target} PRIVATE ${VK2_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${target} REUSE_FROM vk2_test_pch)
  target_link_libraries(${target} PRIVATE vk2_test_support)
  if(VK2_CCACHE_PCH_LAUNCHER)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${VK2_CCACHE_PCH_LAUNCHER}")
  endif()
endfunction()

# A test executable run as one CTest test (for executables that are not split into shards).
function(vk2_add_test_command name)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "${VK2_GTEST_SKIP_MARK}" ${ARGN})
endfunction()

# A test executable compiles its sources in batches (unity build): its units share the test
# framework's templates, so a batch of eight compiles in about a third of the time of eight
# separate units, and a larger batch shares them more widely still. Names local to a test file
# (anonymous namespace, static) therefore need to differ from those of every other file of its
# executable, as test names already do; a file that clashes with another ("redefinition of
# ...{anonymous}::...") is listed in Vk2UnityOff.cmake (VK2_UNITY_SKIP_TEST_SOURCES) and compiles
# on its own, the rest of its executable in batches.
option(VK2_UNITY_TESTS "Compile each test executable's sources in batches" ON)
set(VK2_UNITY_TEST_BATCH_SIZE 32 CACHE STRING "Test files compiled together in one batch")
include(${CMAKE_CURRENT_LIST_DIR}/Vk2UnityOff.cmake)

# One test executable per source folder; every test carries the folder's label plus any extras.
# Extras the test command acts on: `long` (run in the Release build), `stress` (run again under
# ThreadSanitizer) and `sound` (judges a recording of what a sound server played, which a busy
# machine spoils with dropouts: run on its own once the builds and the other tests are done).
# Environment variables go in ENV (not in PROPERTIES, which would replace the shard settings).
# CTest runs each executable as a few shards rather than one process per test case: starting a
# sanitized process costs far more than most cases, and shards still run in parallel.
function(vk2_add_tests name)
  cmake_parse_arguments(T "" "SHARDS" "SOURCES;LIBS;LABELS;ENV;PROPERTIES" ${ARGN})
  if(NOT T_SHARDS)
    set(T_SHARDS 4)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  vk2_test_code(${name})
  if(VK2_UNITY_TESTS AND NOT name IN_LIST VK2_UNITY_OFF)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${VK2_UNITY_TEST_BATCH_SIZE})
    vk2_unity_skip_test_sources(${name} ${T_SOURCES})
  endif()
  if("stress" IN_LIST T_LABELS)
    add_dependencies(vk2_stress_tests ${name})
  endif()
  if("long" IN_LIST T_LABELS)
    add_dependencies(vk2_long_tests ${name})
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}/${i} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}/${i} PROPERTIES
      LABELS "${T_LABELS}"
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i};${T_ENV}"
      SKIP_REGULAR_EXPRESSION "${VK2_GTEST_SKIP_MARK}"
      ${T_PROPERTIES})
  endforeach()
endfunction()
