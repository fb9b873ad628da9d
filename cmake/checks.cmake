# Static checks of the sources, run as tests. A tool that is missing is
# skipped with a note, except in CI, which installs them all.
set(sources src/main.cpp src/hinne.cpp src/hinne.h)
set(test_sources tests/mark_entry_test.cpp tests/program_test.cpp tests/terminal_test.cpp tests/feed.h)
set(fuzz_sources fuzz/mark_entry_fuzz.cpp)

function(hinded_check name tool)
    find_program(${tool}_PROGRAM ${tool})
    if(NOT ${tool}_PROGRAM)
        if(DEFINED ENV{CI})
            message(FATAL_ERROR "${tool} is needed for the checks in CI")
        endif()
        message(STATUS "${tool} not found: the ${name} check is skipped")
        return()
    endif()
    add_test(NAME ${name} COMMAND ${${tool}_PROGRAM} ${ARGN} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endfunction()

if(HINDED_FUZZ)
    # The fuzz build compiles the fuzz target, so its compile commands are here.
    hinded_check(clang_tidy_fuzz clang-tidy --quiet -p ${PROJECT_BINARY_DIR} ${fuzz_sources})
    return()
endif()
hinded_check(clang_format clang-format --dry-run --Werror ${sources} ${test_sources} ${fuzz_sources})
hinded_check(cppcheck cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ --error-exitcode=1
             --inline-suppr --quiet --library=googletest --suppress=missingIncludeSystem
             # Table members are used through the test parameters, which cppcheck does not follow.
             --suppress=unusedStructMember:tests/*
             -I src ${sources} ${test_sources} ${fuzz_sources})
hinded_check(clang_tidy clang-tidy --quiet -p ${PROJECT_BINARY_DIR} src/main.cpp src/hinne.cpp
             tests/mark_entry_test.cpp tests/program_test.cpp tests/terminal_test.cpp)
