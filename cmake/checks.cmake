# Static checks of the sources, the tests of the checks' build, which has
# the compile commands of the program and its tests and builds nothing. A
# tool that is missing is skipped with a note, except in CI, which installs
# them all. Every C++ source of the project is checked, found by the glob
# below rather than through the targets, so that a new file is checked
# before any target compiles it: it needs no line here.
file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src/*.cpp
     ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.h
     ${PROJECT_SOURCE_DIR}/fuzz/*.cpp ${PROJECT_SOURCE_DIR}/fuzz/*.h)

include(${CMAKE_CURRENT_LIST_DIR}/find_tool.cmake)

hinded_find_tool(HINDED_CLANG_FORMAT clang-format "clang_format is left out")
if(HINDED_CLANG_FORMAT)
    add_test(NAME clang_format COMMAND ${HINDED_CLANG_FORMAT} --dry-run --Werror ${sources}
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()

hinded_find_tool(HINDED_CPPCHECK cppcheck "cppcheck is left out")
if(HINDED_CPPCHECK)
    add_test(NAME cppcheck
             COMMAND ${HINDED_CPPCHECK} --enable=warning,style,performance,portability --std=c++20 --language=c++
                     --error-exitcode=1 --inline-suppr --quiet --library=googletest --suppress=missingIncludeSystem
                     # Table members are used through the test parameters, which cppcheck does not follow.
                     --suppress=unusedStructMember:tests/*
                     # cppcheck looks at one file at a time: the members of a header's
                     # structs are used where it is included.
                     --suppress=unusedStructMember:src/hinne.h --suppress=unusedStructMember:src/line_reader.h --suppress=unusedStructMember:src/rida.h
                     -I src ${sources}
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()

# One clang-tidy test per source file, so that CTest runs them side by side.
# The headers are checked through the files that include them. A file that
# this build compiles is checked with its compile command; one built in
# another configuration (the console and fuzz tests, the ARMv7 probe) is
# given the flags here. The program's Windows source is read as MinGW-w64
# compiles it, with MinGW's C++ and Windows headers and clang's own in place
# of GCC's built-in ones, which clang cannot read. The Windows tests, which
# would need GoogleTest for Windows too, are left to clang-format and
# cppcheck.
hinded_find_tool(HINDED_CLANG_TIDY clang-tidy "the clang_tidy tests are left out")
if(HINDED_CLANG_TIDY)
    set(built_here)
    set(dirs ${PROJECT_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(target_sources ${target} SOURCES)
            get_target_property(target_dir ${target} SOURCE_DIR)
            foreach(source ${target_sources})
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir})
                cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
                list(APPEND built_here ${source})
            endforeach()
        endforeach()
    endwhile()
    hinded_find_tool(HINDED_MINGW_CXX x86_64-w64-mingw32-g++-posix "clang_tidy:src/system_windows.cpp is left out")
    set(mingw_includes)
    if(HINDED_MINGW_CXX)
        execute_process(COMMAND ${HINDED_MINGW_CXX} -xc++ -E -v - INPUT_FILE /dev/null OUTPUT_QUIET
                        ERROR_VARIABLE search COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)\nEnd of search list.*" "\\1" search
                             "${search}")
        string(REGEX REPLACE "\n" ";" search "${search}")
        foreach(dir IN LISTS search)
            string(STRIP "${dir}" dir)
            cmake_path(NORMAL_PATH dir)
            if(NOT dir MATCHES "/include(-fixed)?/?$" OR dir MATCHES "mingw32/include/?$")
                list(APPEND mingw_includes -isystem ${dir})
            endif()
        endforeach()
    endif()
    foreach(file ${sources})
        if(NOT file MATCHES "\\.cpp$")
            continue()
        endif()
        file(STRINGS ${PROJECT_SOURCE_DIR}/${file} windows_headers REGEX "^#include <windows\\.h>")
        if(file IN_LIST built_here)
            set(flags -p ${PROJECT_BINARY_DIR})
        elseif(windows_headers AND file MATCHES "^src/" AND HINDED_MINGW_CXX)
            set(flags -- --target=x86_64-w64-mingw32 -std=c++20 -I src -nostdlibinc ${mingw_includes})
        elseif(windows_headers)
            continue()
        else()
            set(flags -- -std=c++20 -I src -DHINDED_WINE="wine" -DHINDED_PATH="hinded" -DHINDED_REST="rest.exe")
        endif()
        # The test files without the Clang Static Analyzer (.clang-tidy says why).
        set(analyzer)
        if(file MATCHES "^tests/")
            set(analyzer --checks=-clang-analyzer-*)
        endif()
        add_test(NAME clang_tidy:${file} COMMAND ${HINDED_CLANG_TIDY} --quiet ${analyzer} ${file} ${flags}
                 WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    endforeach()
endif()
