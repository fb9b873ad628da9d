# Wine for the tests of the Windows build, included by tests/CMakeLists.txt
# before any test program is made.

# Each test program is started through run-test, which retries wine's own
# failures (the signs that the file failures beside it lists).
set(HINDED_RUN_TEST ${CMAKE_CURRENT_LIST_DIR}/run-test)
if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${HINDED_RUN_TEST} ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

if(CMAKE_CROSSCOMPILING AND HINDED_WINESERVER)
    # One wine server for the whole run instead of one start per test, with
    # wine's own services started at once. Both run on in the background, so
    # their output goes nowhere: CTest would wait for it to close. Wine keeps
    # its server's socket under TMPDIR, which the test preset points into this
    # build tree. A server that an interrupted run left behind, with whatever
    # programs it still runs, is stopped first (-k waits until it has gone),
    # so that every run starts from the same state.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tmp)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/fonts.conf.in ${CMAKE_BINARY_DIR}/fonts.conf @ONLY)
    add_test(NAME emulator_start
             COMMAND sh -c "\"$0\" -k 2>/dev/null; \"$0\" --persistent >/dev/null 2>&1 && \"$1\" wineboot >/dev/null 2>&1"
                     ${HINDED_WINESERVER} ${HINDED_WINE})
    add_test(NAME emulator_stop COMMAND ${HINDED_WINESERVER} --kill)
    set_tests_properties(emulator_start PROPERTIES FIXTURES_SETUP emulator)
    set_tests_properties(emulator_stop PROPERTIES FIXTURES_CLEANUP emulator)
endif()
