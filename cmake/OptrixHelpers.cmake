# One call per library, executable and test keeps every CMakeLists.txt a list of files.

# The top folder the current directory belongs to: app, items, report, platform, ...
function(optrix_top_folder out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX MATCH "^[^/]+" top "${rel}")
  set(${out} ${top} PARENT_SCOPE)
endfunction()

# optrix_add_library(<name> SHARED|STATIC SOURCES ... [LIBS ...] [PUBLIC_LIBS ...])
# A library publishes its top folder only, and includes name a header's folder below it
# ("tools/lineitem.h", "system/systeminfo.h"): one header answers each include, whatever the
# order of the include folders (scripts/check-layers.sh keeps it so).
function(optrix_add_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  optrix_top_folder(top)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/${top})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
endfunction()

# optrix_add_executable(<name> SOURCES ... [LIBS ...])
function(optrix_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# The library folder the current directory belongs to: app, items, report, platform, ...
function(optrix_test_label out)
  optrix_top_folder(label)
  set(${out} ${label} PARENT_SCOPE)
endfunction()

# optrix_test_home(<test>...)
# The user's home and XDG folders of tests that do not go through scripts/run-test.sh (which
# gives each test a temporary one of its own): a folder of the build, so a test run leaves
# nothing in the real home. A modification, not ENVIRONMENT, so a test that sets its own
# ENVIRONMENT afterwards keeps it.
function(optrix_test_home)
  set(home ${CMAKE_BINARY_DIR}/test-home)
  file(MAKE_DIRECTORY ${home})
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT_MODIFICATION
    "HOME=set:${home};XDG_CONFIG_HOME=set:${home}/.config;XDG_DATA_HOME=set:${home}/.local/share;XDG_CACHE_HOME=set:${home}/.cache;XDG_STATE_HOME=set:${home}/.local/state")
endfunction()

# optrix_test_properties(<test>...)
# What every test shares: offscreen, a label naming the library folder it belongs to (so
# `ctest -L items` runs one library's tests), and exit code 77 for "every test function skipped"
# (scripts/run-test.sh turns such a run into 77), which ctest shows as skipped, not passed.
function(optrix_test_properties)
  optrix_test_label(label)
  set_tests_properties(${ARGN} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    LABELS "${label}"
    SKIP_RETURN_CODE 77)
  optrix_test_home(${ARGN})
endfunction()

# optrix_add_test(<name> SOURCES ... [LIBS ...] [SERIAL] [NETNS])
# Tests run offscreen, each in a temporary data root of its own (OPTRIX_HOME). NETNS: in a network
# namespace of its own (scripts/netns-run.sh), for a test that listens on a fixed port, so that a
# second run of the suite beside it cannot take that port.
function(optrix_add_test name)
  cmake_parse_arguments(ARG "SERIAL;NETNS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  optrix_test_program(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    INSTALL_RPATH "$ORIGIN/../bin")
  set(namespace)
  if(ARG_NETNS)
    set(namespace ${CMAKE_SOURCE_DIR}/scripts/netns-run.sh)
  endif()
  add_test(NAME ${name} COMMAND ${namespace} ${CMAKE_SOURCE_DIR}/scripts/run-test.sh $<TARGET_FILE:${name}>)
  optrix_test_properties(${name})
  if(ARG_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL ON)
  endif()
endfunction()

# optrix_add_tests(LIBS ... TESTS <name>...)
# Tests of a folder that link the same libraries, each built from its own <name>.cpp.
function(optrix_add_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;TESTS" ${ARGN})
  foreach(name ${ARG_TESTS})
    optrix_add_test(${name} SOURCES ${name}.cpp LIBS ${ARG_LIBS})
  endforeach()
endfunction()

# OpenCV by named modules only: the umbrella variable pulls in a Qt5-linked highgui. The
# processing library reads and writes no image file: without imgcodecs (and the hundred libraries
# behind it) the program starts faster.
set(OPTRIX_OPENCV opencv_core opencv_imgproc opencv_features2d opencv_flann opencv_calib3d
    opencv_stitching)

# optrix_add_fuzzer(<name> SOURCES ... [LIBS ...] [INCLUDES ...] [DEFINES ...])
# A libFuzzer target of a fuzz/ folder (OPTRIX_FUZZ=ON), which sees the headers of the folder above
# it and, like a library, of its top folder. Needs clang: with another compiler it is left out,
# with a warning.
function(optrix_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES;DEFINES" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "OPTRIX_FUZZ needs clang: ${name} is not built")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  optrix_top_folder(top)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/.. ${PROJECT_SOURCE_DIR}/${top}
                             ${ARG_INCLUDES})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

# optrix_translation_fixture(<qm file> LANGUAGE <lang> CONTEXT <name> MESSAGES <source> <translation>...)
# A test's translation: one context of messages in one language, written as a .ts file in the
# build folder and compiled there by lrelease. The .qm file is the output of a build rule, so a
# target that lists it in DEPENDS has it before its test runs.
function(optrix_translation_fixture qm)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LANGUAGE;CONTEXT" "MESSAGES")
  find_program(OPTRIX_LRELEASE lrelease HINTS /usr/lib/qt6/bin REQUIRED)
  list(LENGTH arg_MESSAGES count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "optrix_translation_fixture(${qm}): MESSAGES takes source and translation pairs")
  endif()
  set(messages "")
  while(arg_MESSAGES)
    list(POP_FRONT arg_MESSAGES source translation)
    string(APPEND messages "    <message>\n        <source>${source}</source>\n"
                           "        <translation>${translation}</translation>\n    </message>\n")
  endwhile()
  get_filename_component(name ${qm} NAME_WE)
  get_filename_component(qm_dir ${qm} DIRECTORY)
  set(ts ${CMAKE_CURRENT_BINARY_DIR}/fixture_ts/${name}.ts)
  set(language ${arg_LANGUAGE})
  set(context ${arg_CONTEXT})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/translationfixture.ts.in ${ts} @ONLY)
  add_custom_command(OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qm_dir}
    COMMAND ${OPTRIX_LRELEASE} -silent ${ts} -qm ${qm}
    DEPENDS ${ts})
endfunction()
