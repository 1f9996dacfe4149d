# Installing the programs, their manual pages and shared files, and the
# Debian package (cpack -G DEB).
#
#   cmake --install build --prefix /usr/local     (DESTDIR honoured)
#   cd build && cpack -G DEB
#
# Layout under the prefix:
#   bin/oyez, bin/oyez-launch, bin/oyez-sysop
#   share/man/man1/*.1
#   share/oyez/            the default display files (OYEZHELP.ANS/.ASC, OYEZMENU.ANS)
#   share/oyez/examples/   a door directory (help files, a commented oyez.ini) and a
#                          node directory to start from
#   share/doc/oyez/        the sysop's guide, the README, copyright and changelog
include(GNUInstallDirs)

# The version the door shows (v1.02) is the package's version (1.02).
file(STRINGS ${CMAKE_SOURCE_DIR}/src/util/credits.h oyez_version_line REGEX "kProductVersion = ")
string(REGEX REPLACE ".*\"v([0-9.]+)\".*" "\\1" OYEZ_VERSION "${oyez_version_line}")

set(CPACK_PACKAGE_CONTACT "The OYEZ Developers <oyez@example.org>" CACHE STRING
    "Maintainer of the Debian package (name <address>)")

set(oyez_share ${CMAKE_INSTALL_DATADIR}/oyez)
set(oyez_doc ${CMAKE_INSTALL_DOCDIR})
set(oyez_man ${CMAKE_INSTALL_MANDIR}/man1)
set(oyez_display ${CMAKE_SOURCE_DIR}/share/OYEZHELP.ANS ${CMAKE_SOURCE_DIR}/share/OYEZHELP.ASC)

# Each program with its manual page, and the tests of what is installed; a
# program that is not built installs neither. Run once every target of the
# project is known: deferred to the end of the top directory where CMake can,
# so that the place of this file's include does not matter.
function(oyez_install_programs)
  set(programs oyez)
  foreach(tool oyez-launch oyez-sysop)
    if(TARGET ${tool})
      list(APPEND programs ${tool})
    endif()
  endforeach()
  foreach(program ${programs})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/man/${program}.1 DESTINATION ${oyez_man})
  endforeach()
  if(NOT GTest_FOUND)
    return()
  endif()
  add_test(NAME install_into_prefix
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-install ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                   "${programs}")
  # A package of a sanitizer build would mean nothing.
  # CPack finds the dependencies with dpkg-shlibdeps and file.
  find_program(OYEZ_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(OYEZ_FILE file)
  if(OYEZ_DPKG_SHLIBDEPS AND OYEZ_FILE AND NOT OYEZ_SANITIZE)
    add_test(NAME debian_package
             COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-package ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                     "${programs}")
  endif()
endfunction()
if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.19)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL oyez_install_programs)
else()
  oyez_install_programs()
endif()

install(FILES ${oyez_display} ${CMAKE_SOURCE_DIR}/share/OYEZMENU.ANS DESTINATION ${oyez_share})
# The example door directory holds the help files and a settings file with
# every setting commented out, so that the door's built-in menu and its
# defaults are what a new sysop sees first.
install(FILES ${oyez_display} ${CMAKE_SOURCE_DIR}/examples/door/oyez.ini DESTINATION ${oyez_share}/examples/door)
install(FILES ${CMAKE_SOURCE_DIR}/examples/node1/DORINFO1.DEF ${CMAKE_SOURCE_DIR}/examples/node1/EXITINFO.BBS
        DESTINATION ${oyez_share}/examples/node1)
install(FILES ${CMAKE_SOURCE_DIR}/docs/sysop.md ${CMAKE_SOURCE_DIR}/README.md
        ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${oyez_doc})

# Debian wants the changelog compressed (gzip -9n: no name, no time stamp,
# so the package builds the same bytes twice).
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_target(oyez_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz DESTINATION ${oyez_doc})

# --- The Debian package ---------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME oyez)
set(CPACK_PACKAGE_VERSION ${OYEZ_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bulletin-board door: one shared wall message for callers")
set(CPACK_PACKAGE_DESCRIPTION "OYEZ is a door for a bulletin-board system: the BBS starts it for one
caller, who reads the one shared bulletin message, writes a new one (a
colour, a border, up to ten lines, an alias or anonymity and two emotion
words) or goes back to the BBS. It talks CP437 with ANSI, AVATAR or plain
text over standard input and output, an inherited socket, a TCP
connection or a serial device, and mirrors the call on the sysop's local
console.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # oyez_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Manual pages compressed in the package only; a plain install keeps them
# as they are.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/compress-man-pages.cmake)
include(CPack)

# --- Tests of the manual pages (those of what is installed: above) ----------

if(GTest_FOUND)
  find_program(OYEZ_GROFF groff)
  if(OYEZ_GROFF)
    foreach(page oyez oyez-launch oyez-sysop)
      add_test(NAME man_page_${page}
               COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-man-page ${CMAKE_SOURCE_DIR}/man/${page}.1)
    endforeach()
  endif()
endif()
