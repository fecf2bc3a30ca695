# Installing Kelvarn as a desktop program (`cmake --install`), and the Debian
# package made from the same rules (`cpack`, see scripts/package).
#
#   <libdir>/kelvarn/        the program folder: Kelvarn, Kelvarn_Launcher, the
#                            launcher's v.txt and the installation's marker
#   <bindir>/kelvarn         the commands people type, links into that folder
#   <bindir>/kelvarn-launcher
#   <datadir>/applications/  the desktop entry (the menu)
#   <datadir>/icons/hicolor/ the icon at every size, drawn by tools/make-assets
#   <datadir>/metainfo/      what software centres show
#
# The program folder is read-only once installed, and the marker tells both
# programs so even for a user who could write there: saved boards go to each
# user's data folder and updates come with the package.

# The layout is the freedesktop.org one of Linux desktops.
if(NOT UNIX OR APPLE)
  return()
endif()

include(GNUInstallDirs)

# The desktop name of the program; src/common/program.h (kDesktopId) spells it
# for the window.
set(KELVARN_APP_ID net.kelvarn.Kelvarn)
set(KELVARN_HOMEPAGE https://update.kelvarn.net/Kelvarn/)
set(KELVARN_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/kelvarn)
set(KELVARN_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(KELVARN_STAGE ${CMAKE_BINARY_DIR}/install-stage)

# The date of the source, for the change log and the metadata: the last
# commit's, so that two packages of one tree say the same; today's outside git.
execute_process(COMMAND git log -1 --format=%cD%n%cs
                WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} RESULT_VARIABLE _git
                OUTPUT_VARIABLE _dates OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(_git EQUAL 0 AND _dates)
  string(REPLACE "\n" ";" _dates "${_dates}")
  list(GET _dates 0 KELVARN_SOURCE_DATE)
  list(GET _dates 1 KELVARN_SOURCE_DAY)
else()
  string(TIMESTAMP KELVARN_SOURCE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP KELVARN_SOURCE_DAY "%Y-%m-%d" UTC)
endif()
string(SUBSTRING ${KELVARN_SOURCE_DAY} 0 4 KELVARN_SOURCE_YEAR)

install(TARGETS Kelvarn Kelvarn_Launcher RUNTIME DESTINATION ${KELVARN_PROGRAM_DIR})

# The launcher compares this with the published version; the marker is read
# by src/common/platform.cpp (kInstalledMarker).
file(WRITE ${KELVARN_STAGE}/v.txt "${PROJECT_VERSION}\n")
file(WRITE ${KELVARN_STAGE}/installed.txt
     "Kelvarn was installed into this folder, which belongs to the system.\n"
     "Saved boards go to each user's data folder, and updates come with the package.\n")
install(FILES ${KELVARN_STAGE}/v.txt ${KELVARN_STAGE}/installed.txt
        DESTINATION ${KELVARN_PROGRAM_DIR})

# Relative links, so that the tree works wherever it is unpacked.
foreach(pair "kelvarn:Kelvarn" "kelvarn-launcher:Kelvarn_Launcher")
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 command)
  list(GET pair 1 program)
  file(RELATIVE_PATH target /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${KELVARN_PROGRAM_DIR}/${program})
  file(CREATE_LINK ${target} ${KELVARN_STAGE}/${command} SYMBOLIC)
  install(FILES ${KELVARN_STAGE}/${command} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

install(FILES ${KELVARN_PACKAGING}/${KELVARN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/desktop/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The metadata names the screenshot at its published place with its size.
set(KELVARN_SCREENSHOT ${KELVARN_PACKAGING}/screenshots/main-window.png)
if(EXISTS ${KELVARN_SCREENSHOT})
  file(READ ${KELVARN_SCREENSHOT} _png LIMIT 24 HEX)
  string(SUBSTRING ${_png} 32 8 _w)
  string(SUBSTRING ${_png} 40 8 _h)
  math(EXPR KELVARN_SCREENSHOT_WIDTH "0x${_w}")
  math(EXPR KELVARN_SCREENSHOT_HEIGHT "0x${_h}")
endif()
configure_file(${KELVARN_PACKAGING}/${KELVARN_APP_ID}.metainfo.xml.in
               ${KELVARN_STAGE}/${KELVARN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${KELVARN_STAGE}/${KELVARN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# What the desktop's own tools say about the entry and the metadata.
add_test(NAME desktop_entry
         COMMAND desktop-file-validate ${KELVARN_PACKAGING}/${KELVARN_APP_ID}.desktop)
add_test(NAME desktop_metainfo
         COMMAND appstreamcli validate --no-net --explain
                 ${KELVARN_STAGE}/${KELVARN_APP_ID}.metainfo.xml)

# ---------------------------------------------------------------- package

# Packaging installs the two programs only, so it needs no more built than them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvarn)
set(CPACK_PACKAGE_VENDOR "The Kelvarn developers")
set(CPACK_PACKAGE_CONTACT "The Kelvarn developers <developers@kelvarn.net>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shared planning board for a team of players")
set(CPACK_PACKAGE_DESCRIPTION
    "Kelvarn lets a team of players of a Second World War shooter plan a match\n\
together. One player hosts a session, the others join by address and port,\n\
and everybody sees the same overhead map of the level: draw routes on it,\n\
erase, stamp attack and defend markers, drop soldier-class icons where they\n\
should go, keep a roster of who plays what, and chat. Boards can be saved as\n\
pictures and loaded again.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KELVARN_HOMEPAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are read off the programs by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

# A Debian package carries its copyright, change log and manual pages, the
# last two compressed without a time stamp.
set(KELVARN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kelvarn)
configure_file(${KELVARN_PACKAGING}/copyright.in ${KELVARN_STAGE}/copyright @ONLY)
install(FILES ${KELVARN_STAGE}/copyright DESTINATION ${KELVARN_DOC_DIR})
foreach(page changelog kelvarn.1 kelvarn-launcher.1)
  configure_file(${KELVARN_PACKAGING}/${page}.in ${KELVARN_STAGE}/${page} @ONLY)
  execute_process(COMMAND gzip -9nc INPUT_FILE ${KELVARN_STAGE}/${page}
                  OUTPUT_FILE ${KELVARN_STAGE}/${page}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${KELVARN_STAGE}/changelog.gz DESTINATION ${KELVARN_DOC_DIR})
install(FILES ${KELVARN_STAGE}/kelvarn.1.gz ${KELVARN_STAGE}/kelvarn-launcher.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

include(CPack)
