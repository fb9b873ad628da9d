# Fails unless PROGRAM is a console-subsystem PE that imports system DLLs only
# and carries the version resource Windows shows under Properties > Details:
# the project's VERSION and COPYRIGHT.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
if(NOT headers MATCHES "Subsystem[ \t]+00000003")
    message(FATAL_ERROR "${PROGRAM} is not a console program")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${import}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll MATCHES "^(kernel32|msvcrt|user32|advapi32|ntdll|ucrtbase|api-ms-win-.*)\\.dll$")
        message(FATAL_ERROR "${PROGRAM} needs ${dll}, which Windows does not have")
    endif()
endforeach()
message(STATUS "console program importing: ${imports}")

execute_process(COMMAND ${WINDRES} -i ${PROGRAM} -O rc OUTPUT_VARIABLE resources COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "." ", " numbers "${VERSION}")
set(expected
    "FILEVERSION ${numbers}, 0"
    "PRODUCTVERSION ${numbers}, 0"
    "VALUE \"FileVersion\", \"${VERSION}\""
    "VALUE \"ProductVersion\", \"${VERSION}\""
    "VALUE \"ProductName\", \"hinded\""
    "VALUE \"FileDescription\", \""
    "VALUE \"LegalCopyright\", \"${COPYRIGHT}\"")
foreach(line IN LISTS expected)
    string(FIND "${resources}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the version resource lacks ${line}:\n${resources}")
    endif()
endforeach()
