# The Debian package, built by CPack from the install rules: cpack -G DEB in a build folder.
# Its dependencies on the Qt libraries come from dpkg-shlibdeps, so they match the libraries it was
# linked against.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_CONTACT "${CORVANE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Corvane searches the local network for network-storage devices with a UDP"
    "broadcast on port 6666 and lists the ones that answer. For the device you"
    "pick it shows its LAN and WAN addresses and its shared folders with their"
    "total and free space, and opens its management page in your web browser."
    "Its captions can be shown in English, Simplified Chinese or Traditional"
    "Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_CORVANE_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripPrograms.cmake)
# Everything an installation from source gets, and the Debian changelog and lintian overrides on top.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/" "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first Debian revision of this version; packaging/changelog names the same.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Chinese captions need a CJK font; the management page opens through the desktop's URL opener; a
# Wayland session needs Qt's Wayland plugin (without it Qt falls back to X11 through XWayland, if present).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei, xdg-utils, qt6-wayland")

# The ufw profile is the one file in /etc: a configuration file the administrator may change.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/conffiles)

include(CPack)
