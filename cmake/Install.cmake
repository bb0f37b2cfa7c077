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
