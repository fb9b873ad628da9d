# The workbook library, as the target xlsxwriter: Debian's libxlsxwriter,
# built here as a static library, with its own minizip, no OpenSSL and so no
# images (USE_NO_MD5), and zlib. Debian ships libxlsxwriter as a shared
# library alone, and the programs are static, so it is built from Debian's
# source package, with this build's compilers. zlib is Debian's libz.a
# (zlib1g-dev) in a build for this machine, and is built from zlib's source
# package, of the same version, in a cross build: the cross toolchains hold
# no zlib, and Debian's libz.a of another architecture needs that
# architecture added to dpkg, with its C library, on every machine that
# builds.
#
# scripts/fetch-sources brings the sources into HINDED_SOURCES, once for
# every preset of the tree, when a configure step finds them missing.
# Both libraries are built in every build, in build/<preset>/xlsxwriter, as
# a Release build of C whatever the preset's, uninstrumented in the
# sanitizer builds: the sanitizers check the project's code, not Debian's.
include(ExternalProject)

set(HINDED_SOURCES ${PROJECT_SOURCE_DIR}/build/sources CACHE PATH
    "Where the libraries' Debian sources are fetched to and unpacked, shared by every preset")
execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-sources ${HINDED_SOURCES}
                RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
    message(FATAL_ERROR "scripts/fetch-sources could not bring the libraries' sources into ${HINDED_SOURCES}")
endif()
file(STRINGS ${HINDED_SOURCES}/versions versions)
foreach(line IN LISTS versions)
    string(REPLACE " " ";" line "${line}")
    list(GET line 0 name)
    list(GET line 1 HINDED_${name}_VERSION)
    list(GET line 2 HINDED_${name}_DIRECTORY)
    set(HINDED_${name}_SOURCE ${HINDED_SOURCES}/${HINDED_${name}_DIRECTORY})
endforeach()
# The source packages whose code the programs hold, for the Debian
# packages' Built-Using (see packaging.cmake).
set(HINDED_BUILT_USING "libxlsxwriter (= ${HINDED_libxlsxwriter_VERSION}), zlib (= ${HINDED_zlib_VERSION})")

# The C compiler of the C++ compiler's toolchain, where neither the
# toolchain file nor CC names one: gcc beside g++, clang beside clang++.
if(NOT CMAKE_C_COMPILER AND NOT DEFINED ENV{CC})
    cmake_path(GET CMAKE_CXX_COMPILER FILENAME cxx)
    cmake_path(GET CMAKE_CXX_COMPILER PARENT_PATH cxx_dir)
    string(REGEX REPLACE "clang\\+\\+" "clang" c "${cxx}")
    string(REGEX REPLACE "g\\+\\+" "gcc" c "${c}")
    string(REGEX REPLACE "^c\\+\\+$" "cc" c "${c}")
    find_program(HINDED_C_COMPILER ${c} HINTS ${cxx_dir} NO_CACHE)
    if(HINDED_C_COMPILER)
        set(CMAKE_C_COMPILER ${HINDED_C_COMPILER})
    endif()
endif()
enable_language(C)

set(prefix ${PROJECT_BINARY_DIR}/xlsxwriter)
# The same flags discipline as the project's own code: the build type's
# flags alone, whatever the caller's environment (CFLAGS), and no path of
# this machine in the objects: __FILE__ in libxlsxwriter's error messages,
# and the debug information where a build makes it.
# (quoted for a path with blanks, and escaped for the cache file that
# ExternalProject writes them into)
set(flags "\\\"-ffile-prefix-map=${HINDED_SOURCES}=.\\\" \\\"-ffile-prefix-map=${prefix}=.\\\"")
set(common_arguments
    -DCMAKE_BUILD_TYPE:STRING=Release
    -DCMAKE_C_COMPILER:FILEPATH=${CMAKE_C_COMPILER}
    -DCMAKE_C_FLAGS:STRING=${flags}
    -DBUILD_SHARED_LIBS:BOOL=OFF)
if(CMAKE_TOOLCHAIN_FILE)
    list(APPEND common_arguments -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${CMAKE_TOOLCHAIN_FILE})
endif()

if(CMAKE_CROSSCOMPILING)
    # zlib's CMake build, in a copy of its sources of this build's own: it
    # writes its zconf.h into the tree it is given. Only its static library
    # is built (its target zlibstatic), which on Windows it names
    # libzlibstatic.a. Debian's source leaves out win32/, whose zlib1.rc
    # zlib's CMake names as a source of the shared library on every system
    # but MinGW: that library is not built, and an empty file stands in.
    # Each version builds in a tree of its own, named as its sources.
    set(zlib_dir ${prefix}/${HINDED_zlib_DIRECTORY}/source)
    if(WIN32)
        set(zlib_library ${zlib_dir}/libzlibstatic.a)
    else()
        set(zlib_library ${zlib_dir}/libz.a)
    endif()
    ExternalProject_Add(hinded_zlib
        PREFIX ${prefix}/${HINDED_zlib_DIRECTORY}
        SOURCE_DIR ${zlib_dir}
        DOWNLOAD_COMMAND ${CMAKE_COMMAND} -E copy_directory ${HINDED_zlib_SOURCE} ${zlib_dir}
        PATCH_COMMAND ${CMAKE_COMMAND} -E make_directory win32
              COMMAND ${CMAKE_COMMAND} -E touch win32/zlib1.rc
        BUILD_IN_SOURCE TRUE
        CMAKE_CACHE_ARGS ${common_arguments}
        BUILD_COMMAND ${CMAKE_COMMAND} --build . --target zlibstatic
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS ${zlib_library}
        LOG_DOWNLOAD TRUE LOG_CONFIGURE TRUE LOG_BUILD TRUE LOG_OUTPUT_ON_FAILURE TRUE)
    set(zlib_dependency hinded_zlib)
else()
    find_library(HINDED_ZLIB NAMES libz.a DOC "Debian's static zlib (zlib1g-dev)")
    find_path(HINDED_ZLIB_INCLUDE zlib.h)
    if(NOT HINDED_ZLIB OR NOT HINDED_ZLIB_INCLUDE)
        message(FATAL_ERROR "zlib's libz.a or zlib.h is missing: apt-get install zlib1g-dev")
    endif()
    set(zlib_library ${HINDED_ZLIB})
    set(zlib_dir ${HINDED_ZLIB_INCLUDE})
    set(zlib_dependency)
    # The zlib linked is zlib1g-dev's, which is that fetched but where
    # HINDED_ZLIB_VERSION asked for another.
    execute_process(COMMAND dpkg-query -W -f=\${source:Version} zlib1g-dev
                    OUTPUT_VARIABLE zlib_version RESULT_VARIABLE queried)
    if(queried EQUAL 0 AND NOT zlib_version STREQUAL "")
        set(HINDED_BUILT_USING "libxlsxwriter (= ${HINDED_libxlsxwriter_VERSION}), zlib (= ${zlib_version})")
    endif()
endif()

set(xlsxwriter_build ${prefix}/${HINDED_libxlsxwriter_DIRECTORY}/library)
set(xlsxwriter_library ${xlsxwriter_build}/libxlsxwriter.a)
# Its CMake build, in a copy of the parts of its sources that it builds from,
# of this build's own, one for each version, where cmake/checked-writes.cmake
# mends the unchecked writes of its temporary files. Its project enables C++
# too, with this build's compiler.
set(xlsxwriter_source ${prefix}/${HINDED_libxlsxwriter_DIRECTORY}/source)
set(copy ${CMAKE_COMMAND} -E copy_directory)
ExternalProject_Add(hinded_libxlsxwriter
    PREFIX ${prefix}/${HINDED_libxlsxwriter_DIRECTORY}
    SOURCE_DIR ${xlsxwriter_source}
    BINARY_DIR ${xlsxwriter_build}
    DOWNLOAD_COMMAND ${CMAKE_COMMAND} -E make_directory ${xlsxwriter_source}
        COMMAND ${copy} ${HINDED_libxlsxwriter_SOURCE}/src ${xlsxwriter_source}/src
        COMMAND ${copy} ${HINDED_libxlsxwriter_SOURCE}/include ${xlsxwriter_source}/include
        COMMAND ${copy} ${HINDED_libxlsxwriter_SOURCE}/third_party ${xlsxwriter_source}/third_party
        COMMAND ${copy} ${HINDED_libxlsxwriter_SOURCE}/cmake ${xlsxwriter_source}/cmake
        COMMAND ${copy} ${HINDED_libxlsxwriter_SOURCE}/dev/release ${xlsxwriter_source}/dev/release
        COMMAND ${CMAKE_COMMAND} -E copy ${HINDED_libxlsxwriter_SOURCE}/CMakeLists.txt ${xlsxwriter_source}
    PATCH_COMMAND ${CMAKE_COMMAND} -P ${PROJECT_SOURCE_DIR}/cmake/checked-writes.cmake
    CMAKE_CACHE_ARGS ${common_arguments}
        -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
        -DUSE_NO_MD5:BOOL=ON
        -DUSE_SYSTEM_MINIZIP:BOOL=OFF
        -DBUILD_TESTS:BOOL=OFF
        -DBUILD_EXAMPLES:BOOL=OFF
        -DZLIB_INCLUDE_DIR:PATH=${zlib_dir}
        -DZLIB_LIBRARY:FILEPATH=${zlib_library}
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${xlsxwriter_library}
    DEPENDS ${zlib_dependency}
    LOG_DOWNLOAD TRUE LOG_PATCH TRUE LOG_CONFIGURE TRUE LOG_BUILD TRUE LOG_OUTPUT_ON_FAILURE TRUE)

# What a program links: `target_link_libraries(PROGRAM PRIVATE xlsxwriter)`
# gives it the header xlsxwriter.h and both static libraries, built first.
add_library(xlsxwriter INTERFACE)
target_include_directories(xlsxwriter SYSTEM INTERFACE ${HINDED_libxlsxwriter_SOURCE}/include)
target_link_libraries(xlsxwriter INTERFACE ${xlsxwriter_library} ${zlib_library})
add_dependencies(xlsxwriter hinded_libxlsxwriter)
