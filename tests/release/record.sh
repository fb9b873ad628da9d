#!/usr/bin/env bash
# What the first build leaves in build/dist and says: the files, their
# checksums and the build record. (What the packages hold is packages.sh's.)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
start_part

dist=$first/build/dist
version=$(release_version) when=$(commit_time) commit=$(git -C "$origin" rev-parse HEAD)
expected="SHA256SUMS
hinded-$version-win64.zip
hinded_$version.buildinfo
hinded_${version}_amd64.deb
hinded_${version}_amd64.tar.gz
hinded_${version}_arm64.deb
hinded_${version}_arm64.tar.gz
hinded_${version}_armel.deb
hinded_${version}_armhf.deb
hinded_${version}_armhf.tar.gz"
[[ $(LC_ALL=C ls "$dist") == "$expected" ]] || fail "the files in build/dist:"$'\n'"$(ls "$dist")"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS"
grep -q "^Releasing commit $commit, SOURCE_DATE_EPOCH=$when " "$shared/first.log" ||
    fail "scripts/release does not say which commit and time it releases:"$'\n'"$(cat "$shared/first.log")"

# The record names the commit, its time, and the Debian packages of the C
# and C++ compilers, binutils, C libraries, zlib and archivers at the
# versions installed.
record=$dist/hinded_$version.buildinfo
[[ $(field "$record" Git-Commit) == "$commit" ]] || fail "the record's commit: $(field "$record" Git-Commit), not $commit"
[[ $(field "$record" Source-Date-Epoch) == "$when" ]] ||
    fail "the record's SOURCE_DATE_EPOCH: $(field "$record" Source-Date-Epoch)"
[[ $(field "$record" Version) == "$version" ]] || fail "the record's version: $(field "$record" Version)"
gcc=$(dpkg-query -W -f='${Depends}' g++ | grep -o 'g++-[0-9]*' | head -n 1)
c=gcc-${gcc#g++-} cpp=cpp-${gcc#g++-}
for package in "$gcc" "$gcc-aarch64-linux-gnu" g++-mingw-w64-x86-64-posix binutils-x86-64-linux-gnu \
               binutils-aarch64-linux-gnu binutils-mingw-w64-x86-64 libc6-dev libc6-dev-arm64-cross \
               "$gcc-arm-linux-gnueabi" binutils-arm-linux-gnueabi libc6-dev-armel-cross \
               "libgcc-${gcc#g++-}-dev-armel-cross" \
               "$c" "$c-aarch64-linux-gnu" "$c-arm-linux-gnueabi" gcc-mingw-w64-x86-64-posix \
               "$cpp" "$cpp-aarch64-linux-gnu" "$cpp-arm-linux-gnueabi" zlib1g-dev \
               mingw-w64-x86-64-dev cmake tar gzip zip dpkg; do
    line=$(dpkg-query -W -f='${Package} (= ${Version})' "$package")
    grep -qxF -e " $line," -e " $line" "$record" || fail "the record does not name $line"
done
# The source packages built into the programs: libxlsxwriter at the version
# that scripts/fetch-sources pins, and zlib at that of zlib1g-dev, with the
# checksums of the .dsc files fetched (by the commit part, for every clone);
# the .deb files name them in their Built-Using too.
xlsxwriter=$(sed -n 's/^xlsxwriter_version=//p' "$origin/scripts/fetch-sources")
zlib=$(dpkg-query -W -f='${source:Version}' zlib1g-dev)
built_using="libxlsxwriter (= $xlsxwriter), zlib (= $zlib)"
[[ $(field "$record" Built-Using) == "$built_using" ]] ||
    fail "the record's Built-Using: $(field "$record" Built-Using), not $built_using"
sums=$(sed -n '/^Built-Using-Dsc-Sha256:$/,/^[^ ]/s/^ //p' "$record")
expected_sums=$(cd "$shared/sources/download" 2>/dev/null &&
                for dsc in "libxlsxwriter_$xlsxwriter.dsc" "zlib_${zlib#*:}.dsc"; do
                    echo "$(sha256sum <"$dsc" | cut -d' ' -f1) $dsc"
                done)
[[ $sums == "$expected_sums" ]] || fail "the record's Built-Using-Dsc-Sha256:"$'\n'"$sums"$'\n'"not:"$'\n'"$expected_sums"
for deb in "$dist"/*.deb; do
    [[ $(dpkg-deb -f "$deb" Built-Using) == "$built_using" ]] ||
        fail "the Built-Using of ${deb##*/}: $(dpkg-deb -f "$deb" Built-Using)"
done
for file in $(grep -vx -e SHA256SUMS -e "hinded_$version.buildinfo" <<<"$expected"); do
    grep -qxF " $(sha256sum <"$dist/$file" | cut -d' ' -f1) $(stat -c %s "$dist/$file") $file" "$record" ||
        fail "the record does not give the checksum and size of $file"
done

finish
