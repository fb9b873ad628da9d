#!/usr/bin/env bash
# Makes the Debian package and the .tar.gz from a build tree and checks them
# as a user meets them: the files the package installs, and the same in the
# .tar.gz, the program in it scoring a run, its manual page, and lintian's
# verdict. The scratch directory is removed when every check passes and kept
# for a look when one fails.
#
# debian_package.sh CPACK LINTIAN BUILD_DIR SCRATCH_DIR
set -euo pipefail
cpack=$1 lintian=$2 build=$3 scratch=$4
source "$(dirname "$0")/checks.sh"

# With the umask that many users have, which must not reach the packages.
(umask 002 && "$cpack" --config "$build/CPackConfig.cmake" -G 'DEB;TGZ' -B "$scratch" >"$scratch/cpack.log") ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
package=$(find "$scratch" -maxdepth 1 -name 'hinded_*_*.deb')
# Built for this machine, so named after its architecture, in the file name
# and in the control file.
architecture=$(dpkg --print-architecture)
[[ $(basename "$package") =~ ^hinded_[0-9.]+_${architecture}\.deb$ ]] || fail "package file name: $package"
[[ $(dpkg-deb -f "$package" Architecture) == "$architecture" ]] ||
    fail "architecture in the control file: $(dpkg-deb -f "$package" Architecture)"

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
# The package also holds its top directory, as every package dpkg-deb makes.
files=$(dpkg-deb -c "$package" | file_list '')
[[ $files == "drwxr-xr-x root/root ./"$'\n'"$expected" ]] || fail "files in the package:"$'\n'"$files"
tarball=${package%.deb}.tar.gz
tar_files=$(tar -tvzf "$tarball" | file_list ./)
[[ $tar_files == "$expected" ]] || fail "files in $(basename "$tarball"):"$'\n'"$tar_files"

dpkg-deb -x "$package" "$scratch/root"
out=$(printf '18\n18.5\n17\n19\n17.5\n' | "$scratch/root/usr/bin/hinded" 2>"$scratch/err") && status=0 || status=$?
prompts='Sisesta 1. hinne: Sisesta 2. hinne: Sisesta 3. hinne: Sisesta 4. hinne: Sisesta 5. hinne: '
[[ $out == "${prompts}54" && $status == 0 && ! -s $scratch/err ]] ||
    fail "the packaged program wrote '$out' and '$(cat "$scratch/err")' with status $status"
# The packaged row scorer finds the program beside it.
printf '18 18.5 17 19 17.5\n1 2 3 4 5\n' >"$scratch/rows"
out=$("$scratch/root/usr/bin/hinda" "$scratch/rows" 2>"$scratch/err") && status=0 || status=$?
[[ $out == "Rida 1: ${prompts}54"$'\n'"Rida 2: ${prompts}9"$'\n'"Hinnatud ridu: 2"$'\n'"Vigaseid ridu ei ole" &&
    $status == 0 && ! -s $scratch/err ]] ||
    fail "the packaged row scorer wrote '$out' and '$(cat "$scratch/err")' with status $status"

# The changelog and the manual page name the version of the package.
version=$(dpkg-deb -f "$package" Version)
changelog=$(gzip -dc "$scratch/root/usr/share/doc/hinded/changelog.gz" | sed -n 1p)
[[ $changelog == "hinded ($version) "* ]] || fail "the changelog starts: $changelog"
# The manual page is dated as the changelog's first entry, the day as it is
# written there ("Sun, 20 Dec 2026 13:00:00 +0000"), whatever its offset.
released=$(gzip -dc "$scratch/root/usr/share/doc/hinded/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -n 1)
day=$(sed 's/^[A-Za-z]*, *\([0-9]* [A-Za-z]* [0-9]*\) .*/\1/' <<<"$released")
for page in hinded hinda; do
    title=$(gzip -dc "$scratch/root/usr/share/man/man1/$page.1.gz" | grep '^\.TH ')
    [[ $title == ".TH ${page^^} 1 $(date -u -d "$day" +%F) \"hinded $version\" "* ]] ||
        fail "the manual page $page.1's title: $title, for the release of $released"
    warnings=$(man --warnings -l "$scratch/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man warns about the manual page $page.1:"$'\n'"$warnings"
done

lintian_clean "$package"
finish
