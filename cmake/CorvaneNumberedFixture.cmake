# Writes a devsim fixture of count devices named PREFIX-0001 and up, at 10.66.THIRD.1 and up (200 to an
# octet), device n answering FIRST + n - 1 ms after a scan (FIRST, the optional fifth argument, is 100 by
# default): in the order of their numbers, a millisecond apart.
function(corvane_numbered_fixture path prefix count third)
    set(first 100)
    if(ARGC GREATER 4)
        set(first ${ARGV4})
    endif()
    set(devices "")
    foreach(n RANGE 1 ${count})
        math(EXPR padded "10000 + ${n}")
        string(SUBSTRING ${padded} 1 4 number)
        math(EXPR octet3 "${third} + (${n} - 1) / 200")
        math(EXPR octet4 "1 + (${n} - 1) % 200")
        math(EXPR delay "${first} + ${n} - 1")
        if(n GREATER 1)
            string(APPEND devices ",\n")
        endif()
        string(APPEND devices
            "    {\"name\": \"${prefix}-${number}\", \"address\": \"10.66.${octet3}.${octet4}\", \"delay_ms\": ${delay}}")
    endforeach()
    file(WRITE ${path} "{\n  \"devices\": [\n${devices}\n  ]\n}\n")
endfunction()
