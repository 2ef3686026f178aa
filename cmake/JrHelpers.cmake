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

# jr_add_library(<name> LIBS <libs...>)
# A static library of every .cpp/.h in the current folder (recursively), exposing
# the folder's parent as include root so sources include "ui/core/Cipher.h" and the like.
function(jr_add_library name)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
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

# ---------------------------------------------------------------- precompiled headers
# Parsing Qt's headers is most of every compile here. Two small donor targets
# precompile the common ones once, for widget-free code and for widget code;
# every other C++ target reuses the matching one (jr_apply_precompiled_headers,
# run once the whole tree is declared). Qt's Core, Gui and Widgets headers do
# not look at the QT_<MODULE>_LIB macros, so one header serves targets linking
# different Qt modules; QtTest does look at them and stays out.
set(JR_PCH_CORE_HEADERS
  <functional> <memory> <QByteArray> <QCoreApplication> <QDataStream> <QDateTime> <QDir>
  <QElapsedTimer> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList>
  <QMap> <QMutex> <QObject> <QPointer> <QStandardPaths> <QString> <QStringList> <QThread> <QTimer>
  <QUrl> <QVariant> <QVariantMap>)
set(JR_PCH_WIDGETS_HEADERS ${JR_PCH_CORE_HEADERS}
  <QAbstractButton> <QApplication> <QColor> <QFont> <QFontMetrics> <QHBoxLayout> <QImage> <QKeyEvent>
  <QLabel> <QLineEdit> <QListView> <QMouseEvent> <QPainter> <QPainterPath> <QPixmap> <QPushButton>
  <QScrollArea> <QScrollBar> <QStyle> <QVBoxLayout> <QWidget>)

function(_jr_pch_donor name headers)
  set(_src ${CMAKE_BINARY_DIR}/jr_pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${_src} CONTENT "// the precompiled headers' own target\n")
  add_library(${name} STATIC ${_src})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  target_link_libraries(${name} PRIVATE ${ARGN})
  foreach(_h ${headers})
    target_precompile_headers(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${_h}>")
  endforeach()
endfunction()

# Every buildsystem target below a folder.
function(_jr_targets_below dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subs})
    _jr_targets_below(${_sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# "widgets" when the target links Qt's widgets (itself or through our libraries),
# "core" when it links Qt otherwise, "none" else.
function(_jr_qt_kind target out)
  get_property(_known GLOBAL PROPERTY _JR_QT_KIND_${target})
  if(_known)
    set(${out} ${_known} PARENT_SCOPE)
    return()
  endif()
  set(_kind none)
  get_target_property(_libs ${target} LINK_LIBRARIES)
  get_target_property(_ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(_lib IN LISTS _libs _ilibs)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _lib "${_lib}")
    if(_lib MATCHES "^Qt6::[A-Za-z]*Widgets$")
      set(_kind widgets)
      break()
    elseif(_lib MATCHES "^Qt6::")
      set(_kind core)
    elseif(TARGET ${_lib})
      get_target_property(_imported ${_lib} IMPORTED)
      if(NOT _imported)
        _jr_qt_kind(${_lib} _sub)
        if(_sub STREQUAL "widgets")
          set(_kind widgets)
          break()
        elseif(_sub STREQUAL "core")
          set(_kind core)
        endif()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY _JR_QT_KIND_${target} ${_kind})
  set(${out} ${_kind} PARENT_SCOPE)
endfunction()

function(jr_apply_precompiled_headers)
  _jr_targets_below(${PROJECT_SOURCE_DIR} _targets)
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR _t MATCHES "^jr_pch_")
      continue()
    endif()
    get_target_property(_own ${_t} PRECOMPILE_HEADERS)
    get_target_property(_reuse ${_t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(_off ${_t} JR_NO_PCH)
    if(_own OR _reuse OR _off)
      continue()
    endif()
    _jr_qt_kind(${_t} _kind)
    if(_kind STREQUAL "widgets")
      target_precompile_headers(${_t} REUSE_FROM jr_pch_widgets)
    elseif(_kind STREQUAL "core")
      target_precompile_headers(${_t} REUSE_FROM jr_pch_core)
    else()
      continue()
    endif()
    # A program's moc unit is all but empty (its classes' moc code is included
    # by their own source): loading the header would cost more than it saves.
    if(_type STREQUAL "EXECUTABLE")
      get_target_property(_bin ${_t} BINARY_DIR)
      set_source_files_properties(${_bin}/${_t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${_t}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

if(JR_PRECOMPILED_HEADERS)
  _jr_pch_donor(jr_pch_core "${JR_PCH_CORE_HEADERS}" Qt6::Core)
  _jr_pch_donor(jr_pch_widgets "${JR_PCH_WIDGETS_HEADERS}" Qt6::Widgets)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL jr_apply_precompiled_headers)
endif()
