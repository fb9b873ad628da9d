#!/usr/bin/env bash
# Makes the Windows zip from a build tree and checks what a user unpacks: the
# very programs the tests ran, without a symbol table, a guide that every
# Notepad shows right (UTF-8 with a byte order mark, CR LF line ends) and
# that names every line the program can write, and the copyright. The
# scratch directory is removed when every check passes and kept for a look
# when one fails.
#
# windows_package.sh CPACK BUILD_DIR PROGRAM SCORER SHEET SOURCE_DIR SCRATCH_DIR
set -euo pipefail
cpack=$1 build=$2 program=$3 scorer=$4 sheet=$5 source=$6 scratch=$7
source "$(dirname "$0")/../support/package_test.sh"
fresh_scratch

"$cpack" --config "$build/CPackConfig.cmake" -G ZIP -B "$scratch" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
zip=$(find "$scratch" -maxdepth 1 -name 'hinded-*-win64.zip')
top=$(basename "$zip" .zip)
files=$(cd "$scratch" && cmake -E tar tf "$zip" | LC_ALL=C sort)
expected="$top/LOEMIND.txt
$top/copyright.txt
$top/hinda-tabel.exe
$top/hinda.exe
$top/hinded.exe"
[[ $files == "$expected" ]] || fail "files in the zip:"$'\n'"$files"
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$zip")
unpacked=$scratch/unpacked/$top

cmp "$program" "$unpacked/hinded.exe" || fail "the zip's hinded.exe is not the program the tests ran"
cmp "$scorer" "$unpacked/hinda.exe" || fail "the zip's hinda.exe is not the row scorer the tests ran"
cmp "$sheet" "$unpacked/hinda-tabel.exe" || fail "the zip's hinda-tabel.exe is not the one the tests ran"
# They are stripped as they are linked, which the comparison cannot show:
# the programs the tests ran are the same files.
objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$build/CMakeCache.txt")
for exe in hinded.exe hinda.exe hinda-tabel.exe; do
    symbols=$("${objdump:-x86_64-w64-mingw32-objdump}" -t "$unpacked/$exe")
    grep -qx 'no symbols' <<<"$symbols" || fail "the zip's $exe has a symbol table:"$'\n'"$(head -n 8 <<<"$symbols")"
done
cmp "$source/packaging/copyright" "$unpacked/copyright.txt" || fail "copyright.txt is not packaging/copyright"

guide=$unpacked/LOEMIND.txt
cmp "$source/packaging/LOEMIND.txt" "$guide" || fail "LOEMIND.txt is not packaging/LOEMIND.txt"
[[ $(head -c 3 "$guide" | od -An -tx1 | tr -d ' \n') == efbbbf ]] || fail "LOEMIND.txt has no byte order mark"
iconv -f UTF-8 -t UTF-8 "$guide" >/dev/null || fail "LOEMIND.txt is not UTF-8"
lines=$(wc -l <"$guide")
[[ $(grep -c $'\r$' "$guide") == "$lines" && $(tail -c 2 "$guide" | od -An -tx1 | tr -d ' \n') == 0d0a ]] ||
    fail "not every line of LOEMIND.txt ends in CR LF"
for line in 'Sisesta 1. hinne:' 'Hinne peab olema arv!' 'Hinne peab olema 0..20' \
    'Hinde murdosa peab olema 0.0 või 0.5' 'Sisend sai otsa enne viiendat hinnet' 'Sisendit ei saanud lugeda' \
    'Tulemust ei saanud kirjutada' 'Akna sulgemiseks vajuta Enter' 'hinda.exe' 'hinda-tabel.exe' \
    'on juba olemas' 'ei saanud luua' 'Tulemused on failis'; do
    grep -qF "$line" "$guide" || fail "LOEMIND.txt does not name \"$line\""
done
# Estonian first, then English.
[[ $(grep -n -m1 '^EESTI KEELES' "$guide" | cut -d: -f1) -lt $(grep -n -m1 '^IN ENGLISH' "$guide" | cut -d: -f1) ]] ||
    fail "LOEMIND.txt is not Estonian first, then English"
finish
