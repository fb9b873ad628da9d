# The compiler warnings that the project's own targets are built with, as a
# target they link, so that third-party code (GoogleTest) is left as it is.
add_library(hinded_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(hinded_warnings INTERFACE -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
                                                     -Wold-style-cast -Wdouble-promotion)
endif()
