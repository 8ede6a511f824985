# Installs the Standalone, the VST3 and LV2 bundles, the renderer, a desktop entry with its icon and the
# manual, records what each install wrote for the uninstall target, and packages it all with CPack.
#
# Where the plug-in bundles go is decided when the install runs, from the prefix it runs with
# (`cmake --install build --prefix ...` may differ from the configured prefix): a prefix inside the
# user's home puts them where hosts look for a user's own plug-ins (~/.vst3, ~/.lv2), any other prefix
# into the system folders <prefix>/lib/vst3 and <prefix>/lib/lv2. DESTDIR is honoured everywhere.

include(GNUInstallDirs)

set(zb_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/kq-zerbane")
set(zb_icon_dir "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
set(zb_icon_sizes 16 22 24 32 48 64 128 256 512)
set(zb_record "${CMAKE_BINARY_DIR}/install_record.txt")

# Install-time code: the two plug-in folders, and every folder this install is about to create (an
# uninstall removes those again once they are empty, and leaves alone the ones that were there before).
set(zb_folders_code [=[
set(zb_home "$ENV{HOME}")
set(zb_user_install FALSE)
if(IS_ABSOLUTE "${zb_home}" AND NOT zb_home STREQUAL "/")
    cmake_path(IS_PREFIX zb_home "${CMAKE_INSTALL_PREFIX}" NORMALIZE zb_user_install)
endif()
if(zb_user_install)
    set(zb_vst3_dir "${zb_home}/.vst3")
    set(zb_lv2_dir "${zb_home}/.lv2")
else()
    set(zb_vst3_dir "${CMAKE_INSTALL_PREFIX}/lib/vst3")
    set(zb_lv2_dir "${CMAKE_INSTALL_PREFIX}/lib/lv2")
endif()
message(STATUS "Plug-in folders: ${zb_vst3_dir}, ${zb_lv2_dir}")

set(zb_new_folders)
foreach(zb_dir IN ITEMS "${zb_vst3_dir}" "${zb_lv2_dir}" "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@"
                        "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_DATADIR@/applications"
                        "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_MANDIR@/man1"
                        "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_DATADIR@/metainfo"
                        "${CMAKE_INSTALL_PREFIX}/@zb_doc_dir@/fonts" @zb_icon_folders@)
    set(zb_dir "$ENV{DESTDIR}${zb_dir}")
    while(NOT EXISTS "${zb_dir}")
        list(APPEND zb_new_folders "${zb_dir}")
        get_filename_component(zb_dir "${zb_dir}" DIRECTORY)
    endwhile()
endforeach()
]=])
set(zb_icon_folders)
foreach(zb_size IN LISTS zb_icon_sizes ITEMS scalable)
    if(NOT zb_size STREQUAL "scalable")
        set(zb_size "${zb_size}x${zb_size}")
    endif()
    string(APPEND zb_icon_folders " \"\${CMAKE_INSTALL_PREFIX}/${zb_icon_dir}/${zb_size}/apps\"")
endforeach()
string(CONFIGURE "${zb_folders_code}" zb_folders_code @ONLY)
install(CODE "${zb_folders_code}")

# Stripping (--strip, and CPack's package) also drops the compilers' .comment and .note sections, as
# Debian's own packages do.
set(zb_strip_sections --remove-section=.comment --remove-section=.note)

# The bundles are installed whole into the folders chosen above; --strip (and CPack) strips their code.
foreach(zb_format VST3 LV2)
    string(TOLOWER "${zb_format}" zb_lower)
    set(zb_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:KQZerbane_${zb_format},JUCE_PLUGIN_ARTEFACT_FILE>>")
    set(zb_bundle_code [=[
file(INSTALL DESTINATION "${zb_@zb_lower@_dir}" TYPE DIRECTORY USE_SOURCE_PERMISSIONS FILES "@zb_bundle@")
get_filename_component(zb_name "@zb_bundle@" NAME)
set(zb_installed_bundle "$ENV{DESTDIR}${zb_@zb_lower@_dir}/${zb_name}")
list(APPEND zb_bundles "${zb_installed_bundle}")
if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE zb_objects "${zb_installed_bundle}/*.so")
    foreach(zb_object IN LISTS zb_objects)
        execute_process(COMMAND "@CMAKE_STRIP@" --strip-unneeded @zb_strip_sections@ "${zb_object}")
    endforeach()
endif()
]=])
    string(CONFIGURE "${zb_bundle_code}" zb_bundle_code @ONLY)
    install(CODE "${zb_bundle_code}")
endforeach()

install(TARGETS KQZerbane_Standalone kq-zerbane-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
set(zb_programs_strip_code [=[
if(CMAKE_INSTALL_DO_STRIP)
    foreach(zb_program KQ-Zerbane kq-zerbane-render)
        execute_process(COMMAND "@CMAKE_STRIP@" @zb_strip_sections@
                                "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/${zb_program}")
    endforeach()
endif()
]=])
string(CONFIGURE "${zb_programs_strip_code}" zb_programs_strip_code @ONLY)
install(CODE "${zb_programs_strip_code}")

# The desktop entry names the Standalone by its full installed path (a fresh ~/.local/bin is not on the
# session's PATH until the next login), quoted and escaped as desktop entries want when it needs it.
set(zb_desktop_code [=[
set(zb_exec "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/KQ-Zerbane")
if(NOT zb_exec MATCHES "^[A-Za-z0-9/._+-]+$")
    foreach(zb_special "\\" "\"" "`" "$")
        string(REPLACE "${zb_special}" "\\${zb_special}" zb_exec "${zb_exec}")
    endforeach()
    string(REPLACE "\\" "\\\\" zb_exec "\"${zb_exec}\"")
endif()
string(REPLACE "%" "%%" zb_exec "${zb_exec}")
configure_file("@PROJECT_SOURCE_DIR@/packaging/kq-zerbane.desktop.in" "@CMAKE_BINARY_DIR@/packaging/kq-zerbane.desktop" @ONLY)
]=])
string(CONFIGURE "${zb_desktop_code}" zb_desktop_code @ONLY)
install(CODE "${zb_desktop_code}")
install(FILES "${CMAKE_BINARY_DIR}/packaging/kq-zerbane.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

# The icons, drawn once as packaging/kq-zerbane.svg: installed as it is for scalable use and rendered at
# every size the desktops and hosts ask for.
find_program(ZB_RSVG_CONVERT rsvg-convert REQUIRED)
set(zb_icon_svg "${PROJECT_SOURCE_DIR}/packaging/kq-zerbane.svg")
set(zb_icon_pngs)
foreach(zb_size IN LISTS zb_icon_sizes)
    set(zb_png "${CMAKE_BINARY_DIR}/packaging/icons/${zb_size}x${zb_size}/kq-zerbane.png")
    add_custom_command(OUTPUT "${zb_png}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging/icons/${zb_size}x${zb_size}"
        COMMAND "${ZB_RSVG_CONVERT}" --width=${zb_size} --height=${zb_size} --output "${zb_png}" "${zb_icon_svg}"
        DEPENDS "${zb_icon_svg}"
        COMMENT "Rendering the ${zb_size} px icon"
        VERBATIM)
    list(APPEND zb_icon_pngs "${zb_png}")
    install(FILES "${zb_png}" DESTINATION "${zb_icon_dir}/${zb_size}x${zb_size}/apps")
endforeach()
install(FILES "${zb_icon_svg}" DESTINATION "${zb_icon_dir}/scalable/apps")

# What software centres show of the Standalone (AppStream); its ID names it as the home page's domain does.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/audio.kqstudio.kq_zerbane.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The manual pages and the package's change log (made from CHANGELOG.md), compressed as Debian ships them:
# gzip -9 -n, the best compression and no name or time stamp, so that each build writes the same bytes.
set(zb_man_pages)
foreach(zb_page KQ-Zerbane.1 kq-zerbane-render.1)
    set(zb_gz "${CMAKE_BINARY_DIR}/docs/man/${zb_page}.gz")
    add_custom_command(OUTPUT "${zb_gz}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/docs/man"
        COMMAND sh -c "gzip -9 -n -c \"$1\" >\"$2\"" sh "${PROJECT_SOURCE_DIR}/docs/man/${zb_page}" "${zb_gz}"
        DEPENDS "${PROJECT_SOURCE_DIR}/docs/man/${zb_page}"
        VERBATIM)
    list(APPEND zb_man_pages "${zb_gz}")
endforeach()
install(FILES ${zb_man_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(zb_changelog "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
set(zb_maintainer "KQ <kq-zerbane@users.noreply.github.com>")
add_custom_command(OUTPUT "${zb_changelog}"
    COMMAND "${PROJECT_SOURCE_DIR}/packaging/debian-changelog" "${zb_changelog}" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
            kq-zerbane "${PROJECT_VERSION}" "${zb_maintainer}"
    DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_SOURCE_DIR}/packaging/debian-changelog"
    VERBATIM)
install(FILES "${zb_changelog}" DESTINATION "${zb_doc_dir}")

add_custom_target(zb_install_data ALL DEPENDS ${zb_icon_pngs} ${zb_man_pages} "${zb_changelog}")

# The user manual beside the pictures it shows, the package's copyright and the embedded fonts' licences,
# laid out as docs/ links them, so that every link of the installed manual resolves.
install(FILES "${PROJECT_SOURCE_DIR}/docs/manual.md" "${PROJECT_SOURCE_DIR}/docs/screenshot.png"
              "${PROJECT_SOURCE_DIR}/docs/unit-panel.png" "${PROJECT_SOURCE_DIR}/docs/static-curves.png"
              "${PROJECT_SOURCE_DIR}/docs/zoom-150.png"
              "${PROJECT_SOURCE_DIR}/packaging/copyright"
        DESTINATION "${zb_doc_dir}")
install(FILES "${PROJECT_SOURCE_DIR}/resources/fonts/README" "${PROJECT_SOURCE_DIR}/resources/fonts/OFL-Lato.txt"
              "${PROJECT_SOURCE_DIR}/resources/fonts/GUST-FONT-LICENSE.txt"
              "${PROJECT_SOURCE_DIR}/resources/fonts/README-TeX-Gyre-Adventor.txt"
        DESTINATION "${zb_doc_dir}/fonts")

# Adds this install to the record the uninstall target reads: the files with DESTDIR applied (CMake's own
# manifest leaves it out), the bundles and the folders it created. Installs accumulate until an
# uninstall; CPack's staging install into the build tree is not recorded.
set(zb_record_code [=[
string(FIND "$ENV{DESTDIR}" "@CMAKE_BINARY_DIR@/_CPack_Packages/" zb_staging)
if(NOT zb_staging EQUAL 0)
    set(zb_entries)
    if(EXISTS "@zb_record@")
        file(STRINGS "@zb_record@" zb_entries)
    endif()
    foreach(zb_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        list(APPEND zb_entries "file:$ENV{DESTDIR}${zb_file}")
    endforeach()
    list(TRANSFORM zb_bundles PREPEND "bundle:" OUTPUT_VARIABLE zb_bundle_entries)
    list(TRANSFORM zb_new_folders PREPEND "folder:" OUTPUT_VARIABLE zb_folder_entries)
    list(APPEND zb_entries ${zb_bundle_entries} ${zb_folder_entries})
    list(REMOVE_DUPLICATES zb_entries)
    list(JOIN zb_entries "\n" zb_text)
    file(WRITE "@zb_record@" "${zb_text}\n")
endif()
]=])
string(CONFIGURE "${zb_record_code}" zb_record_code @ONLY)
install(CODE "${zb_record_code}")

# Removes exactly what the recorded installs wrote, then the folders they created once empty.
add_custom_target(uninstall
    COMMAND "${CMAKE_COMMAND}" "-DRECORD=${zb_record}" -P "${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake"
    COMMENT "Removing the installed files"
    VERBATIM)

# The Debian package: the same files under /usr (CPack's default prefix for it, which leaves the source
# tarball at its root). CPack stages it with DESTDIR and that prefix, so the bundles land in
# /usr/lib/vst3 and /usr/lib/lv2.
set(CPACK_PACKAGE_NAME "kq-zerbane")
set(CPACK_PACKAGE_VENDOR "KQ")
set(CPACK_PACKAGE_CONTACT "${zb_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Dual mono hardware-style compressor (Standalone, VST3, LV2)")
# The long description in lines that Debian's tools show on an 80-column terminal.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Two identical compressor units, A for the left channel and B for the right,"
    "with input, attack, release and output knobs, eight ratios from 1:1 to Nuke"
    "(among them an RMS 2:1 and an opto 10:1), two saturation circuits, detector"
    "filters, stereo link and an external sidechain."
    "."
    "Ships as a Standalone application with ALSA and JACK, VST3 and LV2 plug-ins,"
    "and the command-line renderer kq-zerbane-render.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kqstudio.audio")
# dpkg-shlibdeps (dpkg-dev) finds the linked libraries; the framework opens X11 and JACK itself at run
# time, so the X11 libraries it cannot start a window without are named here and JACK is optional.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/CPackChecks.cmake")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_SOURCE_GENERATOR "TXZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/")
include(CPack)
