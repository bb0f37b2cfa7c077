# The Debian package, made from the build tree by CPack:
#
#   cmake --build build-release --target package   ->   build-release/corvilo_<version>_amd64.deb
#
# Its dependencies are what dpkg-shlibdeps finds in the binaries, and what the libraries
# load at run time and cannot tell: libvlc's plugins that read mp4, decode H.264 and AAC and
# show video and play sound on X11, libvlc's plugin cache (without it every start loads all of
# libvlc's several hundred plugins and what they link: a slower start and over 20 MiB more
# memory), Qt's X11 platform plugin, and a font for Qt to draw with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvilo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Ostrela)
set(CPACK_PACKAGE_CONTACT "Ostrela <corvilo@ostrela.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video player for mp4 files")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Corvilo plays one mp4 file at a time in its window, through libvlc, with\n"
    "a skinned control bar, keys, a context menu, full screen with a self-hiding\n"
    "bar and a play list of the mp4 files in the playing file's folder. It\n"
    "remembers where its window was, and a second launch hands its file to the\n"
    "copy already running.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.com/ostrela/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "vlc-plugin-base, vlc-plugin-video-output, libvlc-bin, qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Files and folders as Debian wants them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
