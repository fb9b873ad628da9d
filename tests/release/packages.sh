#!/usr/bin/env bash
# What each package of the first build holds, as a user meets it: the files
# that every .deb installs and every .tar.gz holds, with their modes and
# owners, each .deb's architecture, description and Installed-Size, the
# order of the files in every archive, and the changelog and manual pages,
# which name the version and the date of the release. (Its programs run in programs.sh,
# lintian reads it in lintian.sh.)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
start_part

dist=$first/build/dist
version=$(release_version)

# file_list PREFIX: the entries of a `tar -tv` listing (dpkg-deb -c gives one
# too) on standard input, each as its mode, owner and PREFIX with its path,
# sorted by path.
file_list() {
    awk -v prefix="$1" '{ print $1, $2, prefix $6 }' | LC_ALL=C sort -k3
}

expected='drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/hinda
-rwxr-xr-x root/root ./usr/bin/hinded
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/hinded/
-rw-r--r-- root/root ./usr/share/doc/hinded/README.md
-rw-r--r-- root/root ./usr/share/doc/hinded/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/hinded/copyright
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/hinded
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/hinda.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/hinded.1.gz'

# (what dpkg-gencontrol needs to know besides the files, for every package)
mkdir "$scratch/installed-size"
printf 'Source: hinded\nMaintainer: none <none@invalid>\n\nPackage: hinded\nArchitecture: all\nDescription: none\n' \
    >"$scratch/installed-size/control"
for package in "$dist"/*.deb; do
    name=$(basename "$package")
    # The architecture in the file name is the control file's.
    architecture=${name##*_}
    architecture=${architecture%.deb}
    [[ $(dpkg-deb -f "$package" Architecture) == "$architecture" ]] ||
        fail "architecture in the control file of $name: $(dpkg-deb -f "$package" Architecture)"
    # Its description names both programs, and the one that reads standard
    # input only.
    description=$(dpkg-deb -f "$package" Description)
    [[ $description == *" hinda "* && $description == *"hinded reads standard input only"* ]] ||
        fail "the description of $name:"$'\n'"$description"
    # The package also holds its top directory, as every package dpkg-deb makes.
    files=$(dpkg-deb -c "$package" | file_list '')
    [[ $files == "drwxr-xr-x root/root ./"$'\n'"$expected" ]] || fail "files in $name:"$'\n'"$files"
    # Installed-Size as dpkg-gencontrol counts it from the package's files,
    # unpacked (deb-substvars(5) says how it rounds): not by the formula
    # that the build uses itself (cmake/reproducible-archive.cmake).
    unpacked=$scratch/installed-size/${name%.deb}
    dpkg-deb -x "$package" "$unpacked"
    counted=$(cd "$scratch" && dpkg-gencontrol -c"$scratch/installed-size/control" \
        -l"$origin/packaging/changelog" -P"$unpacked" -O | sed -n 's/^Installed-Size: //p')
    [[ $(dpkg-deb -f "$package" Installed-Size) == "$counted" ]] ||
        fail "Installed-Size of $name: $(dpkg-deb -f "$package" Installed-Size), not $counted"
done
# A .tar.gz holds the same files and no folder, so that unpacking it over
# /usr/local changes none of the folders there (tarball.sh unpacks it).
for tarball in "$dist"/*.tar.gz; do
    tar_files=$(tar -tvzf "$tarball" | file_list ./)
    [[ $tar_files == "$(grep -v '^d' <<<"$expected")" ]] || fail "files in $(basename "$tarball"):"$'\n'"$tar_files"
done

# The archives list their files in name order, as each directory's entries
# sorted by name give it ("/" made the lowest character). Without it their
# order would follow the file system's, which the other builds vary only
# where they can lie on a tmpfs or disorderfs: this sees it everywhere.
for package in "$dist"/*.deb "$dist"/*.tar.gz "$dist"/*.zip; do
    case $package in
        *.deb) members=$(dpkg-deb --fsys-tarfile "$package" | tar -t) ;;
        *.tar.gz) members=$(tar -tzf "$package") ;;
        *.zip) members=$(unzip -Z1 "$package") ;;
    esac
    tr / '\001' <<<"$members" | LC_ALL=C sort -c 2>/dev/null ||
        fail "the files of $(basename "$package") are not in name order:"$'\n'"$members"
done

# The changelog and the manual pages name the version of the package. The
# pages are dated as the changelog's first entry, the day as it is written
# there ("Sun, 20 Dec 2026 13:00:00 +0000"), whatever its offset; man has
# no warning about them.
for package in "$dist"/*.deb; do
    name=$(basename "$package")
    root=$scratch/${name%.deb}
    dpkg-deb -x "$package" "$root"
    [[ $(dpkg-deb -f "$package" Version) == "$version" ]] ||
        fail "the version of $name: $(dpkg-deb -f "$package" Version)"
    changelog=$(gzip -dc "$root/usr/share/doc/hinded/changelog.gz" | sed -n 1p)
    [[ $changelog == "hinded ($version) "* ]] || fail "the changelog of $name starts: $changelog"
    released=$(gzip -dc "$root/usr/share/doc/hinded/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -n 1)
    day=$(sed 's/^[A-Za-z]*, *\([0-9]* [A-Za-z]* [0-9]*\) .*/\1/' <<<"$released")
    for page in hinded hinda; do
        title=$(gzip -dc "$root/usr/share/man/man1/$page.1.gz" | grep '^\.TH ')
        [[ $title == ".TH ${page^^} 1 $(date -u -d "$day" +%F) \"hinded $version\" "* ]] ||
            fail "the manual page $page.1 of $name: its title $title, for the release of $released"
        warnings=$(man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
        [[ -z $warnings ]] || fail "man warns about the manual page $page.1 of $name:"$'\n'"$warnings"
    done
done
finish
