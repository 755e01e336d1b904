# Test executables whose files are compiled one by one rather than in batches (see
# vk2_add_tests): names local to one of their files clash with those of another, or two headers
# they include together define the same names.
set(VK2_UNITY_OFF
  vk2_canvas_tests
  vk2_component_tests
  vk2_core_data_tests
  vk2_effects_tests
  vk2_foundation_tests
  vk2_markup_tests
  vk2_oru_network_e2e_tests
  vk2_platform_audio_e2e_tests
  vk2_platform_audio_tests
  vk2_platform_stress_tests
  vk2_platform_tests
)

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
