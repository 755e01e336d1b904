# Compiler settings shared by every target.
add_compile_options(-Wall -Wextra)
if(VK2_WERROR)
  add_compile_options(-Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # g++ 12 at -O3 guesses the dynamic type of an object deleted through its counted base and then
  # reports the (virtual, correct) delete as freeing a pointer into the middle of an object.
  add_compile_options(-Wno-free-nonheap-object)
endif()
if(VK2_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(VK2_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VK2_SANITIZE OR VK2_TSAN OR VK2_BUILD_FUZZ)
  # Line tables are all a sanitizer report needs; full debug information triples the objects.
  add_compile_options(-g1)
endif()
if(VK2_BUILD_FUZZ)
  # Coverage instrumentation for the code under test; fuzz targets add the fuzzer main.
  # UBSan findings end the run like ASan's, so a fuzz run is judged by its exit code.
  # With VK2_SANITIZE too (clang), the sanitizer build's objects serve the fuzz targets as well.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  # Of the instrumentation the fuzzer asks for, comparison tracing (a call at every integer
  # comparison and switch, whose operands feed the fuzzer's dictionary) and indirect-call tracing
  # (which feeds only its value profile, off unless asked for) cost the most: about half of the
  # compile time the instrumentation adds, and most of what it adds to a whole-player test's
  # processor time. The sanitizer build runs that code in every test, and its fuzz targets a few
  # seconds each over their seeds, so there the program's code goes without them: edge counters,
  # their PC tables and the stack depth still guide the fuzzer, and memcmp and strcmp operands
  # still reach its dictionary through the sanitizer's interceptors. A build of the fuzz targets
  # alone (scripts/fuzz.sh, build-fuzz/), the one for long runs, keeps everything.
  # "default" follows VK2_SANITIZE; an empty value leaves nothing out.
  set(VK2_FUZZ_COVERAGE_LEFT_OUT "default" CACHE STRING
      "Coverage features the program's code goes without (comma-separated), or default")
  set(vk2_left_out "${VK2_FUZZ_COVERAGE_LEFT_OUT}")
  if(vk2_left_out STREQUAL "default")
    if(VK2_SANITIZE)
      set(vk2_left_out trace-cmp,indirect-calls)
    else()
      set(vk2_left_out "")
    endif()
  endif()
  if(vk2_left_out)
    add_compile_options(-fno-sanitize-coverage=${vk2_left_out})
  endif()
endif()
# Links go through LLVM's linker when it is installed (scripts/packages.d/ci.txt): it links the
# large sanitized test executables in about two thirds of the processor time of the default
# linker, and with half its system time. VK2_LINKER=default keeps the compiler's own.
set(VK2_LINKER "lld" CACHE STRING "Linker the compiler drives: lld, or default")
if(VK2_LINKER STREQUAL "lld")
  find_program(VK2_LLD_PROGRAM ld.lld)
  if(VK2_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld)
  else()
    message(STATUS "ld.lld not found: linking with the compiler's default linker "
      "(install the Debian package 'lld', scripts/install-deps.sh)")
  endif()
endif()
# Static libraries are thin archives: they name their object files rather than hold copies of
# them, so each object is on disk once (a sanitizer build's copies came to some 200 MB) and
# archiving writes no second copy. They serve only the links inside this build folder.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()
