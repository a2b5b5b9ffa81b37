# Installation and the Debian package.
#
# PREFIX/lib/dvdstudio is the program folder as build/bin lays it out, less
# the tests, benches and build tools; PREFIX/bin/dvdstudio is a relative link
# to the program in it. The program and the engine find their libraries
# through the $ORIGIN run path and their data beside the executable, which
# both resolve through the link, so the folder works wherever it lands.
# The data folders, the skin and the desktop files add their own rules where
# they are made (resources/, tools/skin, resources/desktop).

# What a user runs, and the libraries and tools they load from the folder.
set(installed_programs dvdstudio dvdstudio-headless mastrel-run spumux
    quillon-tool seix vindel-play dvdnav-walk)
set(installed_libraries Mastrel Dravik Brio Lumo Ostra Tessar Vindel)
foreach(target IN LISTS installed_programs installed_libraries)
  if(TARGET ${target})
    install(TARGETS ${target}
            RUNTIME DESTINATION ${DVDSTUDIO_INSTALL_DIR}
            LIBRARY DESTINATION ${DVDSTUDIO_INSTALL_DIR})
  endif()
endforeach()

# Only dvdstudio goes on the PATH.
file(CREATE_LINK ../${DVDSTUDIO_INSTALL_DIR}/dvdstudio ${CMAKE_BINARY_DIR}/dvdstudio-command SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/dvdstudio-command DESTINATION bin RENAME dvdstudio)

# The Debian package. The shared libraries come from dpkg-shlibdeps run on
# the binaries (cmake/DebianDepends.cmake); the programs, plugins and fonts
# loaded without a link are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dvdstudio)
set(CPACK_PACKAGE_VENDOR Tallowbay)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DVD authoring and burning suite")
set(CPACK_PACKAGE_DESCRIPTION
    "dvdstudio turns videos, pictures and music into a DVD-Video with menus:\n\
a VIDEO_TS folder, an ISO image or a burnt disc.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tallowbay <dvdstudio@tallowbay.example>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tallowbay.example/dvdstudio/")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# dvdauthor and spumux run as programs; Ogg Vorbis is opened with dlopen;
# Qt loads its image, SVG and sound plugins by name; the skin and the
# templates ask for Liberation fonts, and menu texts in Chinese, Japanese or
# Korean need a font that draws them. Noto's other scripts and the opener of
# folders and pages are welcome but not needed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "dvdauthor, libvorbisfile3, qt5-image-formats-plugins, libqt5svg5, libqt5multimedia5-plugins, fonts-liberation, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-noto-core")
# CPack's own dpkg-shlibdeps run would add ldconfig calls to the maintainer
# scripts for the libraries of the program folder, which ldconfig never
# reads: the dependencies are found before CPack runs instead.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DVDSTUDIO_PROGRAM_DIR ${PROGRAM_DIR})
set(CPACK_DVDSTUDIO_BINARIES)
foreach(target IN LISTS installed_programs)
  if(TARGET ${target})
    list(APPEND CPACK_DVDSTUDIO_BINARIES ${PROGRAM_DIR}/${target})
  endif()
endforeach()
foreach(target IN LISTS installed_libraries)
  if(TARGET ${target})
    list(APPEND CPACK_DVDSTUDIO_BINARIES ${PROGRAM_DIR}/lib${target}.so)
  endif()
endforeach()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/DebianDepends.cmake)
include(CPack)
