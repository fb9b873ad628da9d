# The 32-bit ARM program is one that every 32-bit ARM Linux runs, and the
# tests run it on the oldest processor it is for:
# - its ELF attributes name ARMv5TE at most (Debian armel's baseline) and no
#   floating-point unit or hard-float calls, which ARMv5 boards lack and
#   the ARM1176 has, so that the tests alone could not catch them;
# - an ARMv7 instruction (PROBE) runs on a Cortex-A7 and dies with an illegal
#   instruction on the tests' processor (EMULATOR).
execute_process(COMMAND ${READELF} --file-header --arch-specific ${PROGRAM} OUTPUT_VARIABLE attributes
                COMMAND_ERROR_IS_FATAL ANY)
if(NOT attributes MATCHES "Flags:[^\n]*soft-float ABI")
    message(FATAL_ERROR "${PROGRAM} is not built for soft floating point:\n${attributes}")
endif()
if(NOT attributes MATCHES "Tag_CPU_arch: v(4T?|5T|5TEJ?)\n")
    message(FATAL_ERROR "${PROGRAM} needs a later processor than ARMv5TE:\n${attributes}")
endif()
if(attributes MATCHES "Tag_(FP_arch|Advanced_SIMD_arch|ABI_VFP_args):")
    message(FATAL_ERROR "${PROGRAM} uses a floating-point unit:\n${attributes}")
endif()

list(GET EMULATOR 0 qemu)
execute_process(COMMAND ${qemu} -cpu cortex-a7 ${PROBE} RESULT_VARIABLE on_armv7)
if(NOT on_armv7 EQUAL 0)
    message(FATAL_ERROR "the ARMv7 probe does not run on a Cortex-A7: ${on_armv7}")
endif()
# qemu-user writes a core file for a program that dies, where a core limit allows it.
execute_process(COMMAND sh -c "ulimit -c 0 && exec \"$@\"" sh ${EMULATOR} ${PROBE}
                RESULT_VARIABLE on_tests_processor ERROR_VARIABLE said)
if(NOT on_tests_processor STREQUAL "Illegal instruction")
    message(FATAL_ERROR "an ARMv7 instruction on the tests' processor (${EMULATOR}): ${on_tests_processor} ${said}")
endif()
string(REGEX MATCHALL "(Flags|Tag_CPU_arch|Tag_THUMB_ISA_use):[^\n]*" named "${attributes}")
string(STRIP "${said}" said)
message(STATUS "${named}; ${EMULATOR}: ${said}")
