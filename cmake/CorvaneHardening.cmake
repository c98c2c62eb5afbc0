# Corvane parses whatever the LAN sends, so its optimised builds are hardened with the flags Debian's
# dpkg-buildflags gives (hardening=+all): position-independent executables, the strong stack protector,
# fortified libc calls, format-string checks, and relocations made read-only after immediate binding;
# plus stack-clash and control-flow protection. Fortify level 3 rather than Debian 12's 2: level 2 checks
# a libc call only where the buffer's size is known at compile time, where GCC has mostly proven the call
# safe already; level 3 also checks the calls whose sizes are known only at run time. _FORTIFY_SOURCE
# needs optimisation, and Debug builds (the sanitizer build among them) keep their flags as they are.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    target_compile_options(corvane_warnings INTERFACE
        -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3 -fstack-protector-strong -fstack-clash-protection
        -fcf-protection -Wformat -Werror=format-security -Wdate-time)
    target_link_options(corvane_warnings INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
