# Installs the three plug-in formats, the renderer, a desktop entry and an icon, and packages them with CPack.
#
# A prefix inside the user's home installs the plug-ins where hosts look for a user's own plug-ins
# (~/.vst3, ~/.lv2); any other prefix uses the system folders under <prefix>/lib.

include(GNUInstallDirs)

set(zb_home "$ENV{HOME}")
if(zb_home AND CMAKE_INSTALL_PREFIX MATCHES "^${zb_home}(/|$)")
    set(ZB_VST3_DIR "${zb_home}/.vst3" CACHE PATH "Where the VST3 bundle is installed")
    set(ZB_LV2_DIR "${zb_home}/.lv2" CACHE PATH "Where the LV2 bundle is installed")
else()
    set(ZB_VST3_DIR "lib/vst3" CACHE PATH "Where the VST3 bundle is installed")
    set(ZB_LV2_DIR "lib/lv2" CACHE PATH "Where the LV2 bundle is installed")
endif()

set(zb_artefacts "${CMAKE_BINARY_DIR}/src/KQZerbane_artefacts/$<CONFIG>")

install(DIRECTORY "${zb_artefacts}/VST3/KQ-Zerbane.vst3" DESTINATION "${ZB_VST3_DIR}" USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${zb_artefacts}/LV2/KQ-Zerbane.lv2" DESTINATION "${ZB_LV2_DIR}" USE_SOURCE_PERMISSIONS)
install(PROGRAMS "${zb_artefacts}/Standalone/KQ-Zerbane" DESTINATION "${CMAKE_INSTALL_BINDIR}")
if(TARGET kq-zerbane-render)
    install(TARGETS kq-zerbane-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
install(FILES "${PROJECT_SOURCE_DIR}/packaging/kq-zerbane.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/kq-zerbane.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps")

# Removes exactly the files the last install wrote, then the bundle folders it left empty.
add_custom_target(uninstall
    COMMAND "${CMAKE_COMMAND}" "-DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt"
            -P "${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake"
    COMMENT "Removing the installed files"
    VERBATIM)

set(CPACK_PACKAGE_NAME "kq-zerbane")
set(CPACK_PACKAGE_VENDOR "KQ")
set(CPACK_PACKAGE_CONTACT "KQ <kq-zerbane@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Dual mono hardware-style compressor (Standalone, VST3, LV2)")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libjack-jackd2-0 | libjack0")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
include(CPack)
