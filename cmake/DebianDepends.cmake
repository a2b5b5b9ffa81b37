# Read by cpack before it packs: the Depends of the shared libraries the
# installed binaries link, from dpkg-shlibdeps, ahead of the packages named
# by hand. The program folder's own libraries are found with -l.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DVDSTUDIO_SHLIBS_DONE)
  set(work ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work}/debian)
  file(WRITE ${work}/debian/control "")
  execute_process(
    COMMAND dpkg-shlibdeps -O --ignore-missing-info -l${CPACK_DVDSTUDIO_PROGRAM_DIR} ${CPACK_DVDSTUDIO_BINARIES}
    WORKING_DIRECTORY ${work}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REMOVE_RECURSE ${work})
  if(NOT result EQUAL 0 OR NOT output MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "dpkg-shlibdeps failed (${result}): ${errors}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
  set(CPACK_DVDSTUDIO_SHLIBS_DONE ON)
endif()
