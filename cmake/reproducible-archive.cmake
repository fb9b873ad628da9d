# Run by CPack after it has made a package (CPACK_POST_BUILD_SCRIPTS): makes
# the package again from the same staged files, so that the same sources give
# the same bytes whoever builds them, on whatever file system and however it
# is set up. The staged files already have fixed modes: the install gives
# them (0644 or 0755, and CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS for
# directories). What CPack adds of the builder's own is mended here:
# - its .tar.gz and .zip take each entry's owner from the file system (the
#   user who builds) and the order from the directory, and a zip's DOS time
#   from the local time zone; both hold files alone, no folder;
# - its .deb counts the build file system's directory sizes into
#   Installed-Size (4096 bytes each on ext4, less on tmpfs), and gives the
#   members of the .deb's ar archive the modes the umask or a default ACL
#   gave the files it wrote.
# Here every entry is owned by root (0/0), has the time SOURCE_DATE_EPOCH
# when it is set, and comes in the order of its name; the .deb is made by
# dpkg-deb, which writes fixed modes in its ar archive.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")

# set_times DIRECTORY: every entry in it, the directory too, gets the time
# SOURCE_DATE_EPOCH when it is set.
function(set_times directory)
    if(NOT epoch STREQUAL "")
        execute_process(COMMAND find ${directory} -exec touch --no-dereference --date=@${epoch} {} +
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endfunction()

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
    if(CPACK_GENERATOR STREQUAL "TGZ")
        # The files as CPack staged them, from usr/ down, and no folder: it
        # is unpacked over a tree such as /usr/local, whose folders are
        # there already and would take the archive's mode, owner and time
        # when unpacked as root. tar makes the folders that are missing.
        file(REMOVE ${archive})
        file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${CPACK_TEMPORARY_DIRECTORY}
             ${CPACK_TEMPORARY_DIRECTORY}/*)
        list(SORT files)
        if(epoch STREQUAL "")
            set(tar_time)
        else()
            set(tar_time --mtime=@${epoch})
        endif()
        execute_process(COMMAND tar --create --no-recursion --format=gnu --owner=root:0 --group=root:0 ${tar_time}
                                --directory=${CPACK_TEMPORARY_DIRECTORY} ${files}
                        COMMAND gzip -9n
                        OUTPUT_FILE ${archive}
                        COMMAND_ERROR_IS_FATAL ANY)
    elseif(CPACK_GENERATOR STREQUAL "ZIP")
        # The zip keeps the top folder CPack staged (hinded-<version>-win64/),
        # and its files only: Info-ZIP's -X leaves out the owner and the extra
        # time fields, -D the directory entries.
        file(REMOVE ${archive})
        file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${CPACK_TOPLEVEL_DIRECTORY}
             ${CPACK_TEMPORARY_DIRECTORY}/*)
        list(SORT files)
        set_times(${CPACK_TEMPORARY_DIRECTORY})
        # A zip holds local times: UTC is the same everywhere.
        execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -q -X -D -9 ${archive} ${files}
                        WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}
                        COMMAND_ERROR_IS_FATAL ANY)
    elseif(CPACK_GENERATOR STREQUAL "DEB")
        # CPack stages the installed tree (usr/) beside the control files it
        # writes (control, md5sums, and the members of its .deb). The tree
        # is moved to a root of its own, with the control files dpkg-deb
        # takes in DEBIAN/.
        set(staged ${CPACK_TEMPORARY_DIRECTORY})
        set(root ${CPACK_TOPLEVEL_DIRECTORY}/dpkg-deb-root)
        file(REMOVE_RECURSE ${root})
        file(MAKE_DIRECTORY ${root}/DEBIAN)
        file(GLOB top LIST_DIRECTORIES true RELATIVE ${staged} ${staged}/*)
        foreach(name IN LISTS top)
            if(IS_DIRECTORY ${staged}/${name})
                file(RENAME ${staged}/${name} ${root}/${name})
            endif()
        endforeach()

        # Installed-Size as dpkg-gencontrol counts it: each file's size in
        # KiB, rounded up, and 1 for each directory, the top one included.
        file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
        list(REMOVE_ITEM entries DEBIAN)
        list(SORT entries)
        set(installed_size 1)
        set(md5sums "")
        foreach(name IN LISTS entries)
            set(path ${root}/${name})
            if(IS_SYMLINK ${path})
                file(READ_SYMLINK ${path} target)
                string(LENGTH "${target}" size)
            elseif(IS_DIRECTORY ${path})
                math(EXPR installed_size "${installed_size} + 1")
                continue()
            else()
                file(SIZE ${path} size)
                file(MD5 ${path} md5)
                string(APPEND md5sums "${md5}  ${name}\n")
            endif()
            math(EXPR installed_size "${installed_size} + (${size} + 1023) / 1024")
        endforeach()

        file(READ ${staged}/control control)
        string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n" "\\1Installed-Size: ${installed_size}\n" control
                             "${control}")
        if(NOT CPACK_HINDED_BUILT_USING STREQUAL "")
            string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Built-Using: ${CPACK_HINDED_BUILT_USING}\n"
                                 control "${control}")
        endif()
        file(WRITE ${root}/DEBIAN/control "${control}")
        file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")
        # What this script made, as the install made the rest.
        file(CHMOD ${root} ${root}/DEBIAN DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        file(CHMOD ${root}/DEBIAN/control ${root}/DEBIAN/md5sums FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
                                                                                  WORLD_READ)
        set_times(${root})
        file(REMOVE ${archive})
        execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build ${root} ${archive}
                        OUTPUT_QUIET
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
