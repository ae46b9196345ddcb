# Precompiled headers: the standard library's, Qt's and GoogleTest's headers are parsed once per
# group of targets that are compiled alike, not once per source (most of a source's compile time
# here). KXSUITE_PCH=OFF builds without them.
#
# A group is the set of Qt modules a target links (a library without widgets gets no widget
# headers) and the target's compile options (the tests' -O0, the fuzz targets' instrumentation):
# both compilers refuse a precompiled header made with other options or macros. Each group's
# header is made once, by a target of its own that compiles nothing else ("kxsuite_pch_<n>"),
# linking only the group's Qt modules, so that it defines only macros every member defines too;
# the members reuse it. QtTest stays out: its headers read macros that differ by folder.
#
# The precompiled header is added to a source ahead of its own includes; the tidy gate
# (scripts/check-tidy) reads every production source without it, so a source or header that
# misses an include of its own still fails there.

set(KXSUITE_PCH_STD <algorithm> <array> <cstdint> <functional> <map> <memory> <optional> <string>
                    <utility> <vector>)
set(KXSUITE_PCH_Core <QByteArray> <QByteArrayView> <QCoreApplication> <QDate> <QDateTime> <QDir>
                     <QElapsedTimer> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QPointer>
                     <QSet> <QString> <QStringList> <QTimer>)
set(KXSUITE_PCH_Network <QAbstractSocket> <QHostAddress> <QTcpSocket>)
set(KXSUITE_PCH_SerialPort <QSerialPort>)
set(KXSUITE_PCH_Gui <QColor> <QFont> <QImage>)
set(KXSUITE_PCH_Widgets <QApplication> <QCheckBox> <QComboBox> <QGridLayout> <QGroupBox> <QHBoxLayout>
                        <QLabel> <QLineEdit> <QPlainTextEdit> <QProgressBar> <QPushButton> <QRadioButton>
                        <QTabWidget> <QVBoxLayout> <QWidget>)
set(KXSUITE_PCH_GTest <gtest/gtest.h> <QTemporaryDir>)
# A group with fewer sources than this compiles them without a precompiled header: making one
# costs about as much as parsing the headers for a source or two.
set(KXSUITE_PCH_MIN_SOURCES 4)

# Every target defined in dir and the folders below it.
function(kxsuite_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    kxsuite_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The group of a target (empty for one that gets no precompiled header): its Qt modules (and
# GTest), then its compile options.
function(kxsuite_pch_group target out)
  set(${out} "" PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(own ${target} PRECOMPILE_HEADERS)
  get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
  if(own OR reused OR disabled)
    return()
  endif()
  set(links "")
  kxsuite_collect_links(${target} links)
  set(modules "")
  foreach(module Core Network SerialPort Gui Widgets)
    if("Qt6::${module}" IN_LIST links)
      list(APPEND modules ${module})
    endif()
  endforeach()
  if(NOT modules)
    return()
  endif()
  if("GTest::gtest" IN_LIST links OR "GTest::GTest" IN_LIST links)
    list(APPEND modules GTest)
  endif()
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(NOT options)
    set(options "")
  endif()
  # Sources only checked (the tests in scripts/test's gcc build) share the header of the sources
  # compiled alike: gcc writes none with -fsyntax-only, but reads one made without it, and that
  # saves a third of the check's time.
  list(REMOVE_ITEM options -fsyntax-only)
  # Macros of a target's own that the headers read (NDEBUG, QT_NO_..., _GNU_SOURCE, GTEST_...) put
  # it in a group of its own; those the suite's code alone reads (KX_SIM_PATH and the like) do not.
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  get_target_property(dir ${target} SOURCE_DIR)
  get_property(dir_definitions DIRECTORY ${dir} PROPERTY COMPILE_DEFINITIONS)
  set(read "")
  foreach(definition IN LISTS definitions dir_definitions)
    if(definition MATCHES "^(NDEBUG|QT_|_|GTEST_)")
      list(APPEND read ${definition})
    endif()
  endforeach()
  get_target_property(standard ${target} CXX_STANDARD)
  string(REPLACE ";" "," modules "${modules}")
  string(REPLACE ";" "," read "${read}")
  set(${out} "${modules}|${read}|${standard}|${options}" PARENT_SCOPE)
endfunction()

function(kxsuite_precompile_headers)
  kxsuite_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(groups "")
  foreach(target IN LISTS targets)
    kxsuite_pch_group(${target} group)
    if(group STREQUAL "")
      continue()
    endif()
    string(MD5 id "${group}")
    if(NOT id IN_LIST groups)
      list(APPEND groups ${id})
      set(group_${id} "${group}")
      set(members_${id} "")
      set(sources_${id} 0)
    endif()
    list(APPEND members_${id} ${target})
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH sources count)
    # The moc output of the target, compiled as one more source.
    math(EXPR sources_${id} "${sources_${id}} + ${count} + 1")
  endforeach()

  # What a group's own target compiles beside its precompiled header: nothing.
  set(stub ${CMAKE_BINARY_DIR}/kxsuite_pch.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// Nothing: the target only makes its precompiled header.\n")
  set(n 0)
  foreach(id IN LISTS groups)
    if(sources_${id} LESS KXSUITE_PCH_MIN_SOURCES)
      continue()
    endif()
    math(EXPR n "${n} + 1")
    set(donor kxsuite_pch_${n})
    # "modules|macros|standard|options", the options a list of their own.
    string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|([^|]*)\\|(.*)$" parts "${group_${id}}")
    string(REPLACE "," ";" modules "${CMAKE_MATCH_1}")
    string(REPLACE "," ";" definitions "${CMAKE_MATCH_2}")
    set(standard "${CMAKE_MATCH_3}")
    set(options "${CMAKE_MATCH_4}")
    set(headers ${KXSUITE_PCH_STD})
    set(libs "")
    foreach(module IN LISTS modules)
      list(APPEND headers ${KXSUITE_PCH_${module}})
      if(module STREQUAL "GTest")
        list(APPEND libs GTest::gtest)
      else()
        list(APPEND libs Qt6::${module})
      endif()
    endforeach()
    set(CMAKE_AUTOMOC OFF)
    set(CMAKE_AUTOUIC OFF)
    add_library(${donor} OBJECT ${stub})
    target_link_libraries(${donor} PRIVATE ${libs})
    set_target_properties(${donor} PROPERTIES COMPILE_OPTIONS "${options}")
    target_compile_definitions(${donor} PRIVATE ${definitions})
    if(standard)
      set_target_properties(${donor} PROPERTIES CXX_STANDARD ${standard})
    endif()
    target_precompile_headers(${donor} PRIVATE ${headers})
    foreach(member IN LISTS members_${id})
      target_precompile_headers(${member} REUSE_FROM ${donor})
    endforeach()
  endforeach()
endfunction()
