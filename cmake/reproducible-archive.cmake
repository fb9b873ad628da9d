# Run by CPack after it has made a .tar.gz or a .zip (CPACK_POST_BUILD_SCRIPTS):
# makes the archive again from the same staged files, so that the same
# sources give the same bytes whoever builds them and however they are set
# up. CPack's archives take each entry's owner from the file system (the
# user who builds) and the order from the directory, and a zip's DOS time
# from the local time zone. Here every entry is owned by root (0/0), has the
# mode 0755 (directories and programs) or 0644, the time SOURCE_DATE_EPOCH
# when it is set, and comes in the order of its name. The Debian package
# needs none of this: CPack's DEB generator does so itself.
if(NOT CPACK_GENERATOR MATCHES "^(TGZ|ZIP)$")
    return()
endif()

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
    # No time given: each entry keeps its file's time.
    set(tar_time)
else()
    set(tar_time --mtime=@${epoch})
endif()

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
    file(REMOVE ${archive})
    if(CPACK_GENERATOR STREQUAL "TGZ")
        # The tree as CPack staged it, from usr/ down.
        file(GLOB top RELATIVE ${CPACK_TEMPORARY_DIRECTORY} ${CPACK_TEMPORARY_DIRECTORY}/*)
        execute_process(COMMAND tar --create --sort=name --format=gnu --owner=root:0 --group=root:0
                                --mode=u=rwX,go=rX ${tar_time} --directory=${CPACK_TEMPORARY_DIRECTORY} ${top}
                        COMMAND gzip -9n
                        OUTPUT_FILE ${archive}
                        COMMAND_ERROR_IS_FATAL ANY)
    else()
        # The zip keeps the top folder CPack staged (hinded-<version>-win64/),
        # and its files only: Info-ZIP's -X leaves out the owner and the extra
        # time fields, -D the directory entries.
        file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${CPACK_TOPLEVEL_DIRECTORY}
             ${CPACK_TEMPORARY_DIRECTORY}/*)
        list(SORT files)
        foreach(name IN LISTS files)
            set(path ${CPACK_TOPLEVEL_DIRECTORY}/${name})
            if(name MATCHES "\\.exe$")
                file(CHMOD ${path} FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
            else()
                file(CHMOD ${path} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
            endif()
            if(NOT epoch STREQUAL "")
                execute_process(COMMAND touch --no-dereference --date=@${epoch} ${path} COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endforeach()
        # A zip holds local times: UTC is the same everywhere.
        execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -q -X -D -9 ${archive} ${files}
                        WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
