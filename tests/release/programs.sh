#!/usr/bin/env bash
# Each program that the first build ships runs the five-mark dialogue on its
# platform, unpacked from its package as a user gets it: dpkg-deb -x for a
# .deb, tar for a .tar.gz, unzip for the zip. The amd64 program runs here,
# the arm64 one under qemu-aarch64, the 32-bit ARM one under qemu-arm on the
# Pi 1's processor (ARM1176), and the Windows one under wine. A program
# whose emulator is missing is left out, and named. The row scorer of each
# package scores a file of two rows, in the same way. Each row scorer's
# workbook of those rows (hinda --xlsx) has the same bytes as the amd64
# .deb's: its document time is fixed, and so is what it is made of,
# whatever the system that runs it. Here alone both the Linux and the
# Windows builds are at hand. The zip's hinda-tabel.exe writes that
# workbook beside that file.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
start_part

printf '18\n18.5\n17\n19\n17.5\n' >"$scratch/input"
prompts='Sisesta 1. hinne: Sisesta 2. hinne: Sisesta 3. hinne: Sisesta 4. hinne: Sisesta 5. hinne: '
printf '%s54\n' "$prompts" >"$scratch/expected-linux"
printf '%s54\r\n' "$prompts" >"$scratch/expected-windows"
printf '18 18.5 17 19 17.5\r\n1 2 3 4 5\r\n' >"$scratch/rows"
rows="Rida 1: 54
Rida 2: 9
Hinnatud ridu: 2
Vigaseid ridu ei ole
"
printf '%s' "$rows" >"$scratch/rows-linux"
printf '%s' "${rows//$'\n'/$'\r\n'}" >"$scratch/rows-windows"
printf '%sTulemused on failis rows-tulemused.xlsx\r\n' "${rows//$'\n'/$'\r\n'}" >"$scratch/sheet-windows"

# wine_setup: $wine_run, the command that runs a Windows program, in a wine
# prefix of this test's own, in its scratch directory, with its server,
# fonts and caches there too; the server is waited for at the end
# ($own_server), so that no process outlives the test. The Windows build's
# prefix is not shared: that build's tests, which may run at the same time,
# stop every server on it at their start and end. tests/windows/wine/run-test
# starts the program again where wine itself fails.
wine_run=() wine_prefix= own_server=()
wine_setup() {
    local wine home=$scratch/wine environment
    wine=$(command -v wine64 || command -v wine || command -v /usr/lib/wine/wine64) || return 1
    wine_prefix=$home/prefix
    mkdir -p "$home/tmp"
    sed "s|@CMAKE_BINARY_DIR@|$home|" "$(dirname "$0")/../windows/wine/fonts.conf.in" >"$home/fonts.conf"
    environment=(env LC_ALL=C.UTF-8 WINEPREFIX="$wine_prefix" WINEDEBUG=-all
                 WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' TMPDIR="$home/tmp"
                 FONTCONFIG_FILE="$home/fonts.conf" XDG_CACHE_HOME="$home/cache")
    wine_run=("${environment[@]}" "$(dirname "$0")/../windows/wine/run-test" "$wine")
    own_server=("${environment[@]}" "$(dirname "$wine")/wineserver" -w)
    # A new prefix says so on standard error: it is made before the runs.
    "${wine_run[@]}" wineboot --init >"$scratch/wineboot.log" 2>&1 ||
        { cat "$scratch/wineboot.log" >&2; fail "wine cannot make its prefix in $wine_prefix"; }
}

# runs PACKAGE PROGRAM EXPECTED HOW COMMAND...: PROGRAM, unpacked from
# PACKAGE, started by COMMAND (HOW says how) with the five marks as its
# input, or the rows file as its argument when it is the row scorer, gives
# what EXPECTED holds, nothing on standard error and status 0.
runs() {
    local package=$1 program=$2 expected=$3 how=$4 status=0
    shift 4
    if [[ $program == */hinda* ]]; then
        "$@" "$program" "$scratch/rows" </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
    else
        "$@" "$program" <"$scratch/input" >"$scratch/out" 2>"$scratch/err" || status=$?
    fi
    if ! cmp -s "$scratch/$expected" "$scratch/out" || [[ -s $scratch/err || $status != 0 ]]; then
        fail "$(basename "$program") from $package wrote '$(cat -A "$scratch/out")'" \
             "and '$(cat "$scratch/err")' with status $status"
    else
        echo "the dialogue from $(basename "$program") of $package, $how"
    fi
}

# book PACKAGE PROGRAM HOW COMMAND...: the workbook of the rows file that
# the row scorer PROGRAM of PACKAGE writes, started by COMMAND, into
# book-PACKAGE, with nothing on standard error and status 0.
books=()
book() {
    local package=$1 program=$2 how=$3 status=0
    shift 3
    "$@" "$program" --xlsx "$scratch/rows" </dev/null >"$scratch/book-$package" 2>"$scratch/err" || status=$?
    if [[ -s $scratch/err || $status != 0 ]]; then
        fail "$(basename "$program") --xlsx from $package wrote '$(cat "$scratch/err")' with status $status"
    else
        books+=("$package")
        echo "the workbook from $(basename "$program") of $package, $how"
    fi
}

native=$(dpkg --print-architecture)
reference=
for path in "$first"/build/dist/*.deb "$first"/build/dist/*.tar.gz "$first"/build/dist/*.zip; do
    package=${path##*/}
    tree=$scratch/unpacked/$package
    mkdir -p "$tree"
    case $package in
        *.deb) dpkg-deb -x "$path" "$tree" ;;
        *.tar.gz) tar -C "$tree" -xzf "$path" ;;
        *.zip) unzip -q "$path" -d "$tree" ;;
    esac
    case $package in
        *.zip)
            program=$(find "$tree" -name hinded.exe)
            expected=expected-windows
            if ((${#wine_run[@]} == 0)) && ! wine_setup; then
                not_tried "hinded.exe from $package" "no wine: Debian's wine64 has it"
                continue
            fi
            command=("${wine_run[@]}")
            how="under wine"
            ;;
        *)
            program=$tree/usr/bin/hinded
            expected=expected-linux
            architecture=${package##*_}
            architecture=${architecture%%.*}
            case $architecture in
                "$native") command=() how=natively ;;
                arm64) command=(qemu-aarch64) ;;
                armhf | armel) command=(qemu-arm -cpu arm1176) ;;
                *) fail "no way known to run the program of $package"; continue ;;
            esac
            if ((${#command[@]})); then
                how="under ${command[*]}"
                if ! command -v "${command[0]}" >/dev/null; then
                    not_tried "usr/bin/hinded from $package" "no ${command[0]}: Debian's qemu-user has it"
                    continue
                fi
            fi
            ;;
    esac
    runs "$package" "$program" "$expected" "$how" "${command[@]}"
    case $package in
        *.zip)
            runs "$package" "${program%/*}/hinda.exe" rows-windows "$how" "${command[@]}"
            book "$package" "${program%/*}/hinda.exe" "$how" "${command[@]}"
            runs "$package" "${program%/*}/hinda-tabel.exe" sheet-windows "$how" "${command[@]}"
            cmp -s "$scratch/book-$package" "$scratch/rows-tulemused.xlsx" ||
                fail "hinda-tabel.exe from $package wrote another workbook than its hinda.exe --xlsx"
            ;;
        *)
            runs "$package" "${program%/*}/hinda" rows-linux "$how" "${command[@]}"
            book "$package" "${program%/*}/hinda" "$how" "${command[@]}"
            [[ $package != *.deb || $architecture != "$native" ]] || reference=$package
            ;;
    esac
done
if [[ -z $reference ]]; then
    fail "no $native .deb, whose workbook the others' are held against"
else
    [[ -s $scratch/book-$reference ]] || fail "the workbook from $reference is empty"
    for package in "${books[@]}"; do
        cmp "$scratch/book-$reference" "$scratch/book-$package" ||
            fail "the workbook from $package is not the one from $reference"
    done
fi
((${#own_server[@]} == 0)) || "${own_server[@]}"
finish
