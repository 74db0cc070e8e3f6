# One call per library, executable and test keeps every CMakeLists.txt a list of files.

# optrix_add_library(<name> SHARED|STATIC SOURCES ... [LIBS ...] [PUBLIC_LIBS ...])
function(optrix_add_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
endfunction()

# optrix_add_executable(<name> SOURCES ... [LIBS ...])
function(optrix_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# optrix_add_test(<name> SOURCES ... [LIBS ...] [SERIAL])
# Tests run offscreen, each in a temporary data root of its own (OPTRIX_HOME).
function(optrix_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    INSTALL_RPATH "$ORIGIN/../bin")
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-test.sh $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL ON)
  endif()
endfunction()

# OpenCV by named modules only: the umbrella variable pulls in a Qt5-linked highgui.
set(OPTRIX_OPENCV opencv_core opencv_imgproc opencv_imgcodecs opencv_features2d opencv_flann
    opencv_calib3d opencv_stitching)
