# Run by the uninstall target: removes every file listed in the install manifest, then empty parent folders
# inside the plug-in bundles.
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (install first).")
endif()

file(STRINGS "${MANIFEST}" installed_files)
set(bundle_dirs)
foreach(path IN LISTS installed_files)
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        message(STATUS "Removing ${path}")
        file(REMOVE "${path}")
    endif()
    if(path MATCHES "^(.*\\.(vst3|lv2))/")
        list(APPEND bundle_dirs "${CMAKE_MATCH_1}")
    endif()
endforeach()

# Bundle folders hold only what was installed; remove those that are now empty, deepest first.
list(REMOVE_DUPLICATES bundle_dirs)
foreach(bundle IN LISTS bundle_dirs)
    file(GLOB_RECURSE leftovers LIST_DIRECTORIES false "${bundle}/*")
    if(NOT leftovers)
        file(REMOVE_RECURSE "${bundle}")
    endif()
endforeach()
