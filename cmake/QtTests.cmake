# A Qt Test executable in the program folder, registered with ctest. Each
# test runs headless with its own configuration, runtime, state, data and
# temporary folders, so settings and instance locks never meet.
# Usage: dvdstudio_add_qt_test(NAME SOURCES a.cpp LIBS x y [TIMEOUT s] [X_SERVER])
# With X_SERVER the test runs on the xcb platform, on a virtual X server of
# its own (cmake/run-on-xvfb.sh), instead of offscreen.
find_package(Qt5 REQUIRED COMPONENTS Test Widgets)
function(dvdstudio_add_qt_test name)
  cmake_parse_arguments(T "X_SERVER" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/qtsupport)
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt5::Test Qt5::Widgets)
  dvdstudio_warnings(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${DVDSTUDIO_TEST_TIMEOUT_SCALE}")
  # Qt Test's own limit of 300 s for each test function (each data row) grows
  # with the scale, up to the whole test's limit: an instrumented row of a
  # road test (a whole disc made) can take longer than 900 s on a loaded
  # machine; ctest's limit still bounds the whole.
  set(function_timeout)
  if(DVDSTUDIO_TEST_TIMEOUT_SCALE GREATER 1)
    math(EXPR ms "300000 * ${DVDSTUDIO_TEST_TIMEOUT_SCALE}")
    math(EXPR whole "${T_TIMEOUT} * 1000")
    if(whole GREATER ms)
      set(ms ${whole})
    endif()
    set(function_timeout QTEST_FUNCTION_TIMEOUT=${ms})
  endif()
  set(platform offscreen)
  set(runner)
  if(T_X_SERVER)
    set(platform xcb)
    set(runner "bash '${CMAKE_SOURCE_DIR}/cmake/run-on-xvfb.sh' ")
  endif()
  set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}-home)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env
      QT_QPA_PLATFORM=${platform} ${function_timeout}
      XDG_CONFIG_HOME=${home}/config XDG_RUNTIME_DIR=${home}/runtime XDG_STATE_HOME=${home}/state
      XDG_DATA_HOME=${home}/data XDG_CACHE_HOME=${home}/cache TMPDIR=${home}/tmp DVDSTUDIO_LOG_DIR=${home}/log
      bash -c "rm -rf '${home}' && mkdir -p '${home}/config' '${home}/runtime' '${home}/state' '${home}/data' '${home}/tmp' && chmod 700 '${home}/runtime' && exec ${runner}\"$0\" \"$@\"" $<TARGET_FILE:${name}>
    WORKING_DIRECTORY ${PROGRAM_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
