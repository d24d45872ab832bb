# Build speed: compiler cache, linker and precompiled headers. Nothing here
# changes what the program does; it only changes how long a build takes.

# A compiler cache, when installed, shared by every clone of the tree on this
# machine: scripts/common.sh sets its base folder so paths inside a clone hit.
find_program(QD_CCACHE ccache)
if(QD_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${QD_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QD_CCACHE})
endif()

# A faster linker when one is installed: mold, else lld. Linking dozens of
# test programs with GNU ld takes longer than compiling some of them.
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT DEFINED QD_LINKER)
  include(CheckLinkerFlag)
  foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" QD_HAVE_LINKER_${linker})
    if(QD_HAVE_LINKER_${linker})
      set(QD_LINKER ${linker})
      break()
    endif()
  endforeach()
endif()
# -DQD_LINKER=bfd picks GNU ld: slower, but it reads static libraries once,
# in link order, so a library that uses one linked before it fails there
# while mold finds the symbol anyway.
set(QD_LINKER "${QD_LINKER}" CACHE STRING
  "Linker passed as -fuse-ld=: mold, lld, bfd (GNU ld) or gold; empty: the compiler's default")
set_property(CACHE QD_LINKER PROPERTY STRINGS mold lld bfd gold "")
if(QD_LINKER)
  add_link_options(-fuse-ld=${QD_LINKER})
endif()

# Debug information in the optimised build: line tables by default, which is
# what a backtrace needs (function, file and line) and a third of the
# compile time of full information. "full" for stepping through with
# variables; the Debug build always has them.
set(QD_DEBUG_INFO "lines" CACHE STRING "Debug information with RelWithDebInfo: lines or full")
set_property(CACHE QD_DEBUG_INFO PROPERTY STRINGS lines full)
if(QD_DEBUG_INFO STREQUAL "lines" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # After the build type's own -g, so it is the one that counts.
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
elseif(NOT QD_DEBUG_INFO STREQUAL "full" AND NOT QD_DEBUG_INFO STREQUAL "lines")
  message(FATAL_ERROR "QD_DEBUG_INFO must be lines or full, not '${QD_DEBUG_INFO}'")
endif()

# Headers nearly every file of the application includes, compiled once.
set(QD_PCH_HEADERS
  <algorithm> <functional> <memory> <optional> <stdexcept> <string> <utility> <vector>
  <QCoreApplication> <QDateTime> <QDebug> <QDir> <QFile> <QHash> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QList> <QObject> <QPointer> <QSet> <QString>
  <QStringList> <QTimer> <QUuid> <QVariant>
  <QApplication> <QHBoxLayout> <QLabel> <QLineEdit> <QPainter> <QPushButton>
  <QVBoxLayout> <QWidget>
  <QCoro/QCoroTask>)
set(QD_TEST_PCH_HEADERS ${QD_PCH_HEADERS} <QSignalSpy> <QTemporaryDir> <QtTest>)

# qd_precompile_headers(<target> [REUSE_FROM <owner>] [HEADERS ...])
# Gives a target the shared precompiled headers. Libraries built with the same
# flags reuse one precompiled file; executables (-fPIE) need their own.
set(QD_PCH ON CACHE BOOL "Use precompiled headers")
function(qd_precompile_headers target)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "HEADERS" ${ARGN})
  if(NOT QD_PCH)
    return()
  endif()
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  else()
    if(NOT ARG_HEADERS)
      set(ARG_HEADERS ${QD_PCH_HEADERS})
    endif()
    target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
  endif()
  # The compiler cache can only preprocess a file that uses a precompiled
  # header when GCC is told to keep the header's reference in its output.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
  endif()
endfunction()

# Library sources are compiled a few to a file. Each compile pays a fixed
# price before reading a line of its source: loading the precompiled header
# (some 170 MB) and instantiating the templates every file uses alike. In
# batches of eight a library takes about half the processor time. The batch
# files include their sources by the path inside the tree, so that a clone in
# another folder generates the same files and finds them in the compiler
# cache. Names private to a source must differ within its library. A source
# that includes its own moc output is compiled alone.
set(QD_BATCH_SIZE 8 CACHE STRING "Library sources compiled per file (1: each on its own)")

# qd_batch_sources(<target>)
function(qd_batch_sources target)
  if(QD_BATCH_SIZE LESS_EQUAL 1)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batched "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    file(READ "${path}" text)
    if(NOT text MATCHES "#include \"[^\"]*\\.moc\"")
      list(APPEND batched "${path}")
    endif()
  endforeach()
  list(SORT batched)
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set(batch_files "")
  set(number 0)
  set(rest ${batched})
  while(rest)
    list(LENGTH rest left)
    if(left GREATER QD_BATCH_SIZE)
      list(SUBLIST rest 0 ${QD_BATCH_SIZE} chunk)
      list(SUBLIST rest ${QD_BATCH_SIZE} -1 rest)
    else()
      set(chunk ${rest})
      set(rest "")
    endif()
    set(lines "")
    foreach(path IN LISTS chunk)
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
      string(APPEND lines "#include \"${relative}\"\n")
    endforeach()
    set(batch_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${number}.cpp")
    file(CONFIGURE OUTPUT "${batch_file}" CONTENT "${lines}")
    list(APPEND batch_files "${batch_file}")
    math(EXPR number "${number} + 1")
  endwhile()
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batch_files})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A source read into a batch counts as a header for this warning, which
    # then flags every coroutine that keeps a private type in its frame.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endfunction()
