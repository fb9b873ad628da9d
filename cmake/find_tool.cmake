# hinded_find_tool(VARIABLE TOOL LEFT_OUT [find_program's options...]): finds
# TOOL into VARIABLE, or says at configure time what is left out without it
# ("clang_format is left out"). In CI, which installs every tool, a missing
# one is an error.
function(hinded_find_tool variable tool left_out)
    find_program(${variable} ${tool} ${ARGN})
    if(NOT ${variable})
        if("$ENV{CI}")
            message(FATAL_ERROR "${tool} is needed for the tests in CI")
        endif()
        message(STATUS "${tool} not found: ${left_out}")
    endif()
endfunction()
