# Cross-compiles the program for arm64 Linux (a Raspberry Pi, say) with
# Debian's g++-aarch64-linux-gnu, and runs what it builds under qemu-user.
# The emulator is named here, not left to binfmt_misc, which not every
# machine has.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(HINDED_QEMU qemu-aarch64 NO_CMAKE_FIND_ROOT_PATH)
if(HINDED_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${HINDED_QEMU})
endif()
