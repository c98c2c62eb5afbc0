# CPack runs this on its staging folder before it packs: the programs are stripped as Debian strips the
# programs of its packages, which also drops the compilers' version strings (.comment).
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
    execute_process(
        COMMAND "${CPACK_CORVANE_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded
            "${program}"
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
