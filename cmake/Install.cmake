# Installation: the program and libads.so side by side in a folder of their own (the
# close sequence loads the library from the program's folder), a corvilo command on
# PATH that links to it, the desktop entry, the icon theme images and the metainfo.
#
#   cmake --install build [--prefix DIR]      (DESTDIR is honoured)
include(GNUInstallDirs)

set(CORVILO_APP_ID com.example.ostrela.corvilo)
set(CORVILO_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/corvilo)

install(TARGETS corvilo ads
    RUNTIME DESTINATION ${CORVILO_PROGRAM_DIR}
    LIBRARY DESTINATION ${CORVILO_PROGRAM_DIR})

# A relative link, so the tree can be moved or staged under DESTDIR. The program finds
# its folder through the link's target.
file(RELATIVE_PATH CORVILO_LINK_TARGET
    /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CORVILO_PROGRAM_DIR}/corvilo)
set(CORVILO_LINK ${CMAKE_BINARY_DIR}/install-link/corvilo)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-link)
file(CREATE_LINK ${CORVILO_LINK_TARGET} ${CORVILO_LINK} SYMBOLIC)
install(FILES ${CORVILO_LINK} DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${CMAKE_SOURCE_DIR}/desktop/${CORVILO_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/${CORVILO_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size 16 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/MediaPlayer/res/icons/IDI_PLAYER_${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME ${CORVILO_APP_ID}.png)
endforeach()

# The manual page and the changelog, compressed as Debian keeps them; the copyright in the
# machine-readable format. The manual page names the project's version; the changelog and the
# metainfo keep the release history by hand, and their newest release must be this one.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(CORVILO_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
configure_file(${CORVILO_PACKAGING}/corvilo.1.in ${CMAKE_BINARY_DIR}/packaging/corvilo.1 @ONLY)
string(REPLACE "." "\\." CORVILO_VERSION_PATTERN ${PROJECT_VERSION})
file(STRINGS ${CORVILO_PACKAGING}/changelog CORVILO_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT CORVILO_CHANGELOG_TOP MATCHES "^corvilo \\(${CORVILO_VERSION_PATTERN}\\) ")
    message(FATAL_ERROR "packaging/changelog: the newest entry is not version "
        "${PROJECT_VERSION}: ${CORVILO_CHANGELOG_TOP}")
endif()
set(CORVILO_METAINFO ${CMAKE_SOURCE_DIR}/desktop/${CORVILO_APP_ID}.metainfo.xml)
file(STRINGS ${CORVILO_METAINFO} CORVILO_METAINFO_TOP REGEX "<release " LIMIT_COUNT 1)
if(NOT CORVILO_METAINFO_TOP MATCHES "version=\"${CORVILO_VERSION_PATTERN}\"")
    message(FATAL_ERROR "${CORVILO_APP_ID}.metainfo.xml: the newest release is not version "
        "${PROJECT_VERSION}: ${CORVILO_METAINFO_TOP}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CORVILO_METAINFO})
configure_file(${CORVILO_PACKAGING}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog COPYONLY)
foreach(doc corvilo.1 changelog)
    set(source ${CMAKE_BINARY_DIR}/packaging/${doc})
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${doc}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND ${GZIP_PROGRAM} -9n -c ${source} > ${CMAKE_BINARY_DIR}/packaging/${doc}.gz
        DEPENDS ${source}
        VERBATIM)
endforeach()
add_custom_target(corvilo_docs ALL DEPENDS
    ${CMAKE_BINARY_DIR}/packaging/corvilo.1.gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/corvilo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CORVILO_PACKAGING}/copyright
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvilo)
