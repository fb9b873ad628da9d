# Cross-compiles the program for 32-bit ARM Linux with Debian's
# g++-arm-linux-gnueabi (armel), whose static libraries are ARMv5TE with soft
# floating point: DEVELOPING.md says why that and not armhf's.
#
# What it builds runs under qemu-user on the Pi 1's processor, the ARM1176, so
# that an instruction the oldest board lacks fails the tests. The emulator is
# named here, not left to binfmt_misc, which not every machine has.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(HINDED_QEMU qemu-arm NO_CMAKE_FIND_ROOT_PATH)
if(HINDED_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${HINDED_QEMU} -cpu arm1176)
endif()
