# Helpers that put targets, links and data into the program folder.

# A GoogleTest executable in the program folder, registered with ctest.
# Usage: dvdstudio_add_test(NAME SOURCES a.cpp b.cpp LIBS x y)
function(dvdstudio_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  dvdstudio_warnings(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${DVDSTUDIO_TEST_TIMEOUT_SCALE}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROGRAM_DIR}
    PROPERTIES TIMEOUT ${T_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
endfunction()

# A link in the program folder to an outside program found on the PATH; the
# installed folder gets a link to the same program, relative when both lie
# under one top folder (PREFIX/lib/dvdstudio/dvdauthor -> ../../bin/dvdauthor
# for /usr), as Debian's policy asks.
function(dvdstudio_link_program name)
  find_program(_prog_${name} ${name})
  if(_prog_${name})
    file(MAKE_DIRECTORY ${PROGRAM_DIR})
    file(CREATE_LINK ${_prog_${name}} ${PROGRAM_DIR}/${name} SYMBOLIC)
    install(CODE "
      set(folder \"\${CMAKE_INSTALL_PREFIX}/${DVDSTUDIO_INSTALL_DIR}\")
      set(target \"${_prog_${name}}\")
      string(REGEX MATCH \"^/[^/]*\" target_top \"\${target}\")
      string(REGEX MATCH \"^/[^/]*\" folder_top \"\${folder}\")
      if(target_top STREQUAL folder_top)
        file(RELATIVE_PATH target \"\${folder}\" \"\${target}\")
      endif()
      set(link \"\$ENV{DESTDIR}\${folder}/${name}\")
      message(STATUS \"Installing: \${link} -> \${target}\")
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${folder}\")
      file(CREATE_LINK \"\${target}\" \"\${link}\" SYMBOLIC)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")")
  else()
    message(WARNING "${name} not found: the program folder has no ${name}")
  endif()
endfunction()
