# Finds `tool` into `variable`, or says why what needs it is left out. In CI,
# which installs every tool, a missing one is an error.
function(hinded_find_tool variable tool)
    find_program(${variable} ${tool})
    if(NOT ${variable})
        if("$ENV{CI}")
            message(FATAL_ERROR "${tool} is needed for the tests in CI")
        endif()
        message(STATUS "${tool} not found: the tests that need it are skipped")
    endif()
endfunction()
