# Test executables whose files are compiled one by one rather than in batches (see
# vk2_add_tests): names local to one of their files clash with those of another, or two headers
# they include together define the same names.
set(VK2_UNITY_OFF)

# Test files that compile on their own rather than in their executable's batches: local names
# they share with another file of the same executable, or headers that clash with another's.
# None today: a clashing local name is better renamed after its file, since every file listed
# here costs a unit of its own.
set(VK2_UNITY_SKIP_TEST_SOURCES)

# Marks the listed test files among the given sources of a test executable.
function(vk2_unity_skip_test_sources target)
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
    if(relative IN_LIST VK2_UNITY_SKIP_TEST_SOURCES)
      set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY
                   SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Files of the program that compile on their own rather than in a batch: local names (anonymous
# namespace, static) they share with another file of their library.
set(VK2_UNITY_SKIP_SOURCES
  audio/decoders/mpeg/core/kernels_sse2.cpp
  audio/engine/genericout/generic_output_states.cpp
  core/formats/pls.cpp
  core/formats/xpl.cpp
  core/script/playlist_functions.cpp
  core/script/script_playlist_object.cpp
  gui/console_window/console_entry.cpp
  gui/console_window/console_window.cpp
  gui/display/display_window.cpp
  gui/packages/interface_enumerator.cpp
  gui/packages/package_description.cpp
  gui/script_functions/file_script_functions.cpp
  gui/settings_window/settings_window.cpp
  gui/visual_window/visual_window_object.cpp
  gui/windows/window_manager_opening.cpp
  markup/parse/geometry_parsers.cpp
  platform/audio/sink/pulse_sink.cpp
  platform/net/http_response.cpp
  platform/whole_file.cpp
)

# Marks the listed files of every target under the given folders.
function(vk2_unity_skip_sources)
  foreach(dir ${ARGN})
    vk2_unity_skip_in(${CMAKE_SOURCE_DIR}/${dir})
  endforeach()
endfunction()

function(vk2_unity_skip_in dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()
    endif()
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
      if(relative IN_LIST VK2_UNITY_SKIP_SOURCES)
        set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY
                     SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    vk2_unity_skip_in(${subdir})
  endforeach()
endfunction()
