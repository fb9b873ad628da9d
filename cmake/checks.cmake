# Static checks of the sources, run as tests in the build that has the
# compile commands of the program and its tests. A tool that is missing is
# skipped with a note, except in CI, which installs them all.
set(sources src/main.cpp src/hinne.cpp src/hinne.h)
set(test_sources tests/mark_entry_test.cpp tests/program_test.cpp tests/terminal_test.cpp tests/console_test.cpp
                 tests/console/with_console.cpp tests/windows_console_test.cpp tests/armv7_probe.cpp tests/feed.h
                 tests/terminal.h tests/pseudo_terminal.h)
set(fuzz_sources fuzz/mark_entry_fuzz.cpp)

include(${CMAKE_CURRENT_LIST_DIR}/find_tool.cmake)

hinded_find_tool(HINDED_CLANG_FORMAT clang-format)
if(HINDED_CLANG_FORMAT)
    add_test(NAME clang_format
             COMMAND ${HINDED_CLANG_FORMAT} --dry-run --Werror ${sources} ${test_sources} ${fuzz_sources}
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()

hinded_find_tool(HINDED_CPPCHECK cppcheck)
if(HINDED_CPPCHECK)
    add_test(NAME cppcheck
             COMMAND ${HINDED_CPPCHECK} --enable=warning,style,performance,portability --std=c++20 --language=c++
                     --error-exitcode=1 --inline-suppr --quiet --library=googletest --suppress=missingIncludeSystem
                     # Table members are used through the test parameters, which cppcheck does not follow.
                     --suppress=unusedStructMember:tests/*
                     -I src ${sources} ${test_sources} ${fuzz_sources}
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()

# One clang-tidy test per source file, so that CTest runs them side by side.
# The headers are checked through the files that include them. The console
# and fuzz tests and the ARMv7 probe are built in other configurations, so
# they are given their flags here. The Windows console test needs the
# Windows headers, which the host's clang-tidy has not: clang-format and
# cppcheck alone look at it.
hinded_find_tool(HINDED_CLANG_TIDY clang-tidy)
if(HINDED_CLANG_TIDY)
    # The sources compiled in this build, from the lists above.
    set(built_here ${sources} ${test_sources})
    list(FILTER built_here INCLUDE REGEX "\\.cpp$")
    list(REMOVE_ITEM built_here tests/console_test.cpp tests/console/with_console.cpp tests/windows_console_test.cpp
         tests/armv7_probe.cpp)
    foreach(file ${built_here})
        add_test(NAME clang_tidy:${file} COMMAND ${HINDED_CLANG_TIDY} --quiet -p ${PROJECT_BINARY_DIR} ${file}
                 WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    endforeach()
    add_test(NAME clang_tidy:tests/console_test.cpp
             COMMAND ${HINDED_CLANG_TIDY} --quiet tests/console_test.cpp --
                     -std=c++20 -DHINDED_WINE="wine" -DHINDED_PROGRAM="hinded.exe"
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    add_test(NAME clang_tidy:tests/console/with_console.cpp
             COMMAND ${HINDED_CLANG_TIDY} --quiet tests/console/with_console.cpp -- -std=c++20
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    add_test(NAME clang_tidy:tests/armv7_probe.cpp
             COMMAND ${HINDED_CLANG_TIDY} --quiet tests/armv7_probe.cpp -- -std=c++20
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    add_test(NAME clang_tidy:fuzz/mark_entry_fuzz.cpp
             COMMAND ${HINDED_CLANG_TIDY} --quiet fuzz/mark_entry_fuzz.cpp -- -std=c++20 -I src
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    # Each file brings GoogleTest's headers, whose parsing and matching make
    # these the longest tests by far, close to four minutes a file on a
    # machine of two processors running the other workflows too. So they are
    # started first, and given the time such a machine needs.
    get_property(tests DIRECTORY PROPERTY TESTS)
    list(FILTER tests INCLUDE REGEX "^clang_tidy:")
    set_tests_properties(${tests} PROPERTIES COST 1000 TIMEOUT 1200)
endif()
