# Build speed: a compiler cache, precompiled headers and batched sources. None changes what is
# built.

# The compiler cache keeps its files in the user's cache folder (ccache's default), never in the
# clone, so a second build of the same sources on the same machine compiles only what changed.
# The precompiled headers are hashed with their sources, which needs the two sloppiness flags;
# paths below the source folder are hashed relative to it and the build folder's own path is left
# out, so two clones share their entries (debug information may then name the other clone's
# build folder). Its depend mode takes the headers from the compiler's own dependency file instead
# of running the preprocessor once more on every miss.
option(OPTRIX_CCACHE "Compile through ccache when it is installed" ON)
if(OPTRIX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(OPTRIX_CCACHE_PROGRAM ccache)
  if(OPTRIX_CCACHE_PROGRAM)
    set(launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
        ${OPTRIX_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()

# Linking: gold, from binutils like the default linker, links a test program against the static
# application library in a fifth of the default linker's time. New dynamic tags as Debian's default
# linker writes them (RUNPATH, not RPATH), so that programs find their libraries as before.
option(OPTRIX_GOLD "Link with gold when the compiler can" ON)
if(OPTRIX_GOLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=gold" OPTRIX_HAS_GOLD)
  if(OPTRIX_HAS_GOLD)
    add_link_options(-fuse-ld=gold -Wl,--enable-new-dtags)
  endif()
endif()

# Debug information is most of what a compiler writes and a third of what the precompiled headers
# hold; a build only run and thrown away (CI's) leaves it out. LINES keeps what a sanitizer's
# report names, functions (inlined ones included) with their files and lines, without the types
# and variables a debugger shows: CI's ThreadSanitizer build.
set(OPTRIX_DEBUG_INFO ON CACHE STRING
  "Debug information in the build type's objects: ON, OFF, or LINES (functions and lines only)")
if(OPTRIX_DEBUG_INFO STREQUAL "LINES")
  add_compile_options(-g1)
elseif(NOT OPTRIX_DEBUG_INFO)
  add_compile_options(-g0)
endif()

# Precompiled headers: one for the libraries and one for the test programs, each built once and
# reused by every target of its kind. A reused header must be compiled with the same options and
# macros as its users (GCC refuses it otherwise, and -Winvalid-pch says so), hence one per kind:
# the libraries and the test programs differ in both.
# OPTRIX_PCH=OFF builds without them, which shows a header that compiles only thanks to one.
option(OPTRIX_PCH "Precompiled headers for the libraries and the tests" ON)
if(OPTRIX_FUZZ)
  set(OPTRIX_PCH OFF)
endif()

set(OPTRIX_PCH_COMMON
  <algorithm> <atomic> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex> <string>
  <vector>
  <QtCore/QCoreApplication> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QList>
  <QtCore/QMap> <QtCore/QObject> <QtCore/QPointF> <QtCore/QPointer> <QtCore/QRectF>
  <QtCore/QString> <QtCore/QStringList> <QtCore/QTimer> <QtCore/QVariant>
  <QtGui/QColor> <QtGui/QIcon> <QtGui/QImage> <QtGui/QPainter> <QtGui/QPixmap>
  <QtGui/QAction> <QtWidgets/QApplication> <QtWidgets/QComboBox> <QtWidgets/QDialog>
  <QtWidgets/QGraphicsItem> <QtWidgets/QGraphicsScene> <QtWidgets/QGraphicsSceneMouseEvent>
  <QtWidgets/QLabel> <QtWidgets/QMenu> <QtWidgets/QPushButton> <QtWidgets/QWidget>
  <QtXml/QDomDocument> <QtXml/QDomElement>
  <opencv2/core.hpp> <opencv2/imgproc.hpp>)

# The Qt modules every test program links: Qt Test's headers differ with QT_GUI_LIB,
# QT_WIDGETS_LIB and QT_NETWORK_LIB, so all test programs define the same ones, and all compile with
# -pthread (which some libraries' flags bring) for its _REENTRANT.
set(OPTRIX_TEST_QT Qt6::Test Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Xml Threads::Threads)
set(OPTRIX_TEST_OPTIONS -pthread)
# A test program's own sources are compiled at -Og where the build type optimises: they drive the
# libraries, which keep the build type's level, and -Og compiles them in about half the time of
# -O2 (a test's source is mostly Qt Test's macros and templates) while keeping the warnings that
# need the data-flow passes. The benchmarks keep the build type's level: they time their own loops
# too.
set(OPTRIX_TEST_LEVEL $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
# Qt Test defines the test's build folder per target, for QFINDTESTDATA; that would make the test
# header differ between folders, and a build folder's path in every test's options would keep the
# compiler cache from serving a clone in another folder. Tests name their data folders themselves.
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)

if(OPTRIX_PCH)
  # GCC takes a precompiled header only where every macro defined for it is defined alike, so
  # each one is made with the fewest definitions its users share: the library one with Qt Core's
  # alone (its other headers come by include path only), the test one with those of the Qt
  # modules every test program links.
  set(pch_includes)
  foreach(dependency Qt6::Gui Qt6::Widgets Qt6::Xml opencv_core opencv_imgproc)
    list(APPEND pch_includes $<TARGET_PROPERTY:${dependency},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()

  # Each is a target of its own with one empty source and no generated code.
  add_library(optrix_pch_library OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
  set_target_properties(optrix_pch_library PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(optrix_pch_library PRIVATE Qt6::Core)
  target_include_directories(optrix_pch_library SYSTEM PRIVATE ${pch_includes})
  target_precompile_headers(optrix_pch_library PRIVATE ${OPTRIX_PCH_COMMON})

  # The test programs' and the benchmarks' differ in their optimisation level only (see below);
  # the benchmarks' is made with the first benchmark built.
  # What a precompiled header holds is not all paid once: the templates that its headers' inline
  # functions use are instantiated again in every source that takes it, whether the source uses
  # them or not (GCC leaves them out of the header and does them at the end of each source). A
  # header only some programs include stays out when that work is large: Qt Test's QSignalSpy
  # cost every test source about a fifth of what an empty one costs; the fifth of the sources
  # that use it include it themselves, at about the same cost as before.
  foreach(kind test bench)
    add_executable(optrix_pch_${kind} ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
    set_target_properties(optrix_pch_${kind} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(optrix_pch_${kind} PRIVATE ${OPTRIX_TEST_QT})
    target_compile_options(optrix_pch_${kind} PRIVATE ${OPTRIX_TEST_OPTIONS})
    target_include_directories(optrix_pch_${kind} SYSTEM PRIVATE ${pch_includes})
    target_precompile_headers(optrix_pch_${kind} PRIVATE ${OPTRIX_PCH_COMMON}
      <QtTest/QTest> <QtCore/QTemporaryDir> <QtCore/QProcess>)
  endforeach()
  target_compile_options(optrix_pch_test PRIVATE ${OPTRIX_TEST_LEVEL})
  set_target_properties(optrix_pch_bench PROPERTIES EXCLUDE_FROM_ALL ON)
endif()

# optrix_reuse_pch(<kind: library|test|bench> <target>...)
function(optrix_reuse_pch kind)
  if(NOT OPTRIX_PCH)
    return()
  endif()
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM optrix_pch_${kind})
  endforeach()
endfunction()

# optrix_test_program(<target>) and optrix_bench_program(<target>): what a test program or
# benchmark shares with the others of its kind, so that it can take their precompiled header.
# Called from the target's own folder.
function(optrix_test_program target)
  optrix_program_of_kind(${target} test)
  target_compile_options(${target} PRIVATE ${OPTRIX_TEST_LEVEL})
endfunction()
function(optrix_bench_program target)
  optrix_program_of_kind(${target} bench)
endfunction()
function(optrix_program_of_kind target kind)
  target_link_libraries(${target} PRIVATE ${OPTRIX_TEST_QT})
  target_compile_options(${target} PRIVATE ${OPTRIX_TEST_OPTIONS})
  optrix_reuse_pch(${kind} ${target})
  # The program's moc output is mostly included by its own source, or there is none, which leaves
  # this file empty: loading the precompiled header for it would cost more than compiling it.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# optrix_optimise_sources(<source>...): sources whose loops run over every pixel, compiled at -O3
# so that the compiler vectorises them, in the build types that optimise (Release already is). A
# Debug build keeps them at its own level, to step through them, and MinSizeRel at its. A level of
# their own there would also cost them the precompiled header: GCC takes one only under the
# optimisation macros it was built with (__OPTIMIZE__, __NO_INLINE__, __OPTIMIZE_SIZE__) and
# otherwise reads it as text, with include folders that are not the source's. Called from the
# sources' folder; they stay out of the batches.
function(optrix_optimise_sources)
  set_source_files_properties(${ARGN} PROPERTIES
    COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-O3> SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Unity builds: a library's sources compiled a few at a time as one unit, so that each batch reads
# the headers once. Sources with options of their own stay out of the batches. A batch is one unit:
# the helpers a source keeps to itself (anonymous namespaces, static functions and tables) need
# names no other source of the library uses, or two of them clash, or, worse, a call picks the
# other source's overload of the same name through a conversion.
option(OPTRIX_UNITY "Compile the larger libraries in batches of sources" ON)
function(optrix_unity)
  if(NOT OPTRIX_UNITY)
    return()
  endif()
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                               UNITY_BUILD_BATCH_SIZE 8)
  endforeach()
endfunction()

# moc with this project's include folders only (see cmake/moc-own-includes.sh.in), in a small part
# of the time. OPTRIX_MOC_OWN_INCLUDES=OFF gives moc every folder.
option(OPTRIX_MOC_OWN_INCLUDES "moc reads only this project's headers" ON)
# optrix_moc_own_includes(): at the end of the top folder's list file, once every target exists.
function(optrix_moc_own_includes)
  if(NOT OPTRIX_MOC_OWN_INCLUDES)
    return()
  endif()
  get_target_property(OPTRIX_MOC_EXECUTABLE Qt6::moc LOCATION)
  set(wrapper ${CMAKE_BINARY_DIR}/moc-own-includes.sh)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/moc-own-includes.sh.in ${wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                     WORLD_EXECUTE)
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
      endif()
    endforeach()
  endwhile()
endfunction()
