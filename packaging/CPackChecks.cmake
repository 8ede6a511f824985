# Read by CPack before it builds a package. Without dpkg-shlibdeps (Debian's dpkg-dev) a Debian package
# would be built without its dependencies on the libraries the programs link, so that is refused.
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(zb_shlibdeps dpkg-shlibdeps)
    if(NOT zb_shlibdeps)
        message(FATAL_ERROR "dpkg-shlibdeps was not found: install dpkg-dev to build the Debian package.")
    endif()
endif()
