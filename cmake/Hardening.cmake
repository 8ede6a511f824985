# Hardening as Debian builds its packages, for every target of the project and the framework's modules
# compiled into them: checked buffer functions, stack canaries, and relocations read-only after start-up.
# The sanitized builds leave it out: their runtimes replace the checked functions and need no canaries.

if(ZB_SANITIZE OR ZB_FUZZ)
    return()
endif()

add_compile_options(-fstack-protector-strong)
# The checked functions need optimisation to see buffer sizes; a Debug build would only get a warning.
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(LINKER:-z,relro,-z,now)
