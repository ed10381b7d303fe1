# Helpers shared by every folder's CMakeLists.

# quorvex_library(<name> [LINK <targets...>])
# A static library made of every .cpp/.h below the calling folder.
function(quorvex_library name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # a folder whose code is still to come
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# quorvex_test_folder(<folder> LINK <targets...> [DEFINES <defs...>] [LABEL <label>] [ENV <vars...>])
# One executable and one CTest entry per tst_*.cpp in the folder (recursively).
# A test named tst_foo.cpp may have helpers foo_*.cpp/.h next to it.
function(quorvex_test_folder folder)
  cmake_parse_arguments(ARG "" "LABEL" "LINK;DEFINES;ENV" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/tst_*.cpp)
  file(GLOB_RECURSE support CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/support/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/support/*.h)
  if(support)
    add_library(${folder}_support STATIC ${support})
    target_link_libraries(${folder}_support PUBLIC ${ARG_LINK} Qt6::Test)
    target_include_directories(${folder}_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/support)
    target_compile_definitions(${folder}_support PUBLIC ${ARG_DEFINES})
  endif()
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    string(REGEX REPLACE "^tst_" "" short ${base})
    set(target ${folder}_${short})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LINK} Qt6::Test)
    if(support)
      target_link_libraries(${target} PRIVATE ${folder}_support)
    endif()
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINES})
    add_test(NAME ${folder}.${short} COMMAND ${target})
    set_tests_properties(${folder}.${short} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 300
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
  endforeach()
endfunction()

# quorvex_headless_check(<library>)
# Before <library> builds, fails when any of its sources includes a QtWidgets header or a folder above it.
function(quorvex_headless_check name)
  get_target_property(widget_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  set(widgets_dir "")
  foreach(dir IN LISTS widget_dirs)
    if(dir MATCHES "QtWidgets$")
      set(widgets_dir ${dir})
    endif()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_headless.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR} -DWIDGETS_DIR=${widgets_dir} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/headlesscheck.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/headlesscheck.cmake
    COMMENT "Checking that ${name} includes no widget code" VERBATIM)
  add_custom_target(${name}_headless_check DEPENDS ${stamp})
  add_dependencies(${name} ${name}_headless_check)
endfunction()
