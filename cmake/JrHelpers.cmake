# Adds every immediate subfolder of the current source folder that has a CMakeLists.txt.
function(jr_add_subfolders)
  file(GLOB _children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child ${_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endfunction()

# jr_add_qtest(NAME <name> SOURCES <files...> LIBS <libs...> [WIDGETS])
# One QtTest executable registered with ctest. Tests run offscreen with their
# own HOME/XDG folders so nothing leaks between runs or into the user's profile.
function(jr_add_qtest)
  cmake_parse_arguments(T "WIDGETS" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  if(TARGET jr_testsupport)
    target_link_libraries(${T_NAME} PRIVATE jr_testsupport)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;JR_CONFIG=${CMAKE_BINARY_DIR}/bin/jrapp.conf;JR_SERVER_BIN=${CMAKE_BINARY_DIR}/bin/jrserver")
endfunction()

# jr_add_library(<name> LIBS <libs...> [EXCLUDE <files...>])
# A static library of every .cpp/.h in the current folder (recursively), exposing
# the folder's parent as include root so sources include "ui/core/Cipher.h" and the like.
# EXCLUDE names files (relative to the folder) that a module loaded on first use builds instead.
function(jr_add_library name)
  cmake_parse_arguments(L "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(_skip ${L_EXCLUDE})
    list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/${_skip})
  endforeach()
  if(NOT _src)
    # An empty folder still gives a linkable target.
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_stub} "// intentionally empty\n")
    set(_src ${_stub})
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# jr_add_resource_dir(<target> <name> <folder> <prefix>): every file under <folder>
# becomes a resource under <prefix>, so adding an image or page needs no list edit.
# qt_add_resources keeps the resources alive when linked from a static library.
function(jr_add_resource_dir target name folder prefix)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${folder}/*)
  if(_files)
    qt_add_resources(${target} ${name} PREFIX ${prefix} BASE ${folder} FILES ${_files})
  endif()
endfunction()

# jr_add_late_module(<target> SOURCES <files...> LIBS <libs...>)
# A part of the app that the program does not link: a plugin loaded the first time
# it is needed (platform/core/LateModule.h), built beside every program of the build
# and installed in lib/jrapp/. Its sources see the project's headers; classes it
# derives from the program's own are lent by the program (see the exporting
# library's link options), never linked in twice.
function(jr_add_late_module target)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${M_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${M_LIBS})
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  install(TARGETS ${target} LIBRARY DESTINATION lib/jrapp)
endfunction()
