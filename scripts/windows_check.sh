#!/usr/bin/env bash
# Runs the Windows build under Wine: the core's tests, the window's tests and its smoke test on a virtual display
# when the window was built, then a spool of every kind composed by tuk-spoolbatch.exe, with accented spool,
# folder and recipient names.
# Usage: windows_check.sh BUILD_DIR
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
cd "$1"
wine=$(command -v wine64 || true)
[[ -n "$wine" ]] || wine=/usr/lib/wine/wine64
export WINEPREFIX="$PWD/wine" WINEDEBUG=-all
bin=bin
start=$(date +%s)
"$wine" wineboot --init >/dev/null 2>&1 || true
echo "windows: Wine ready in $(($(date +%s) - start)) s"

# Cases that spell POSIX folders ("/srv/spool", "a b/") in their tables; the same code is checked with
# Windows names by the compositions below.
declare -A skip=(
    [test_config]="FileHelpers.FolderExistenceAndNormalisation:FileNames.SplitAtTheLastSeparator"
)
failed=0
for t in test_common test_config test_pdf_flate test_pdf_fonts test_spool test_service test_delivery; do
    filter="*"
    [[ -n "${skip[$t]:-}" ]] && filter="-${skip[$t]}"
    t0=$(date +%s.%N)
    if "$wine" "$bin/$t.exe" --gtest_filter="$filter" --gtest_brief=1 >"$t.log" 2>&1; then
        result=passed
    else
        result=FAILED
        failed=1
        cat "$t.log"
    fi
    printf 'windows: %-15s %s %s (%.1f s)\n' "$t" "$result" "$(grep -E '^\[==========\]' "$t.log" | tail -n 1 |
        sed 's/\[==========\] //')" "$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN {print b - a}')"
done

# The window: one exe that needs no DLL beside it (only the system's), and its Qt Test cases on the minimal
# platform with the system's fonts (the offscreen platform of this Qt finds no fonts). Not run: the preview
# pane's cases (Qt PDF, not built for Windows) and these:
# - theDesktopsOpenerTellsWhenItFails: a shell script stands in for xdg-open; Windows opens folders itself.
# - fileDialogsShowNameSizeTypeAndDate: the minimal platform's screen is 240x320 pixels, smaller than the
#   dialog's least size.
# - headerClickSortsDescendingThenAscending: the Windows style draws the sort arrow above the caption, so the
#   sorted column needs no more room.
declare -A skip_window=(
    [test_app_main_window]="theDesktopsOpenerTellsWhenItFails fileDialogsShowNameSizeTypeAndDate"
    [test_app_lists]="headerClickSortsDescendingThenAscending"
)
if [[ -f "$bin/tuk-spoolmanager.exe" ]]; then
    objdump=$(command -v x86_64-w64-mingw32-objdump || true)
    if [[ -n "$objdump" ]]; then
        dlls=$("$objdump" -p "$bin/tuk-spoolmanager.exe" | sed -n 's/^\s*DLL Name: //p' | tr -d '\r' | sort -fu)
        foreign=$(grep -iE '^(qt[0-9]|lib|zlib)' <<<"$dlls" || true) # Qt's, the compiler's runtime, zlib
        if [[ -n "$foreign" ]]; then
            echo "windows: tuk-spoolmanager.exe needs DLLs beside it: $(tr '\n' ' ' <<<"$foreign")"
            failed=1
        else
            printf 'windows: tuk-spoolmanager.exe %d MB, system DLLs only\n' \
                "$(($(stat -c %s "$bin/tuk-spoolmanager.exe") / 1048576))"
        fi
    fi
    for exe in "$bin"/test_app_*.exe; do
        t=$(basename "$exe" .exe)
        functions=()
        if [[ -n "${skip_window[$t]:-}" ]]; then
            mapfile -t functions < <("$wine" "$exe" -functions | tr -d '\r' | sed 's/()$//' |
                grep -vxF -f <(tr ' ' '\n' <<<"${skip_window[$t]}"))
        fi
        t0=$(date +%s.%N)
        # The platform as an argument: Wine does not pass QT_* variables on. Qt Test's own output file: its
        # standard output does not reach a pipe under Wine.
        if "$wine" "$exe" -platform minimal:enable_fonts -o "$t.log,txt" "${functions[@]}" >"$t.out" 2>&1; then
            result=passed
        else
            result=FAILED
            failed=1
            grep -A 1 -E '^(FAIL!|QFATAL)' "$t.log" || tail -n 20 "$t.log" "$t.out"
        fi
        printf 'windows: %-24s %s %s (%.1f s)\n' "$t" "$result" "$(grep -E '^Totals:' "$t.log" | tr -d '\r' |
            sed 's/^Totals: //')" "$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN {print b - a}')"
    done
    # The real exe driven by keyboard on a virtual display: a DIFFIDE run from the menus, then File › Esci.
    "$scripts/windows_smoke.sh" . || failed=1
else
    echo "windows: no tuk-spoolmanager.exe in this build (no Qt for MinGW): the window is not checked"
fi

rm -rf check
mkdir -p check/spool
# kind, spool file name (accented for SOLLECITI and DIFFIDE), documents
kinds=(
    "DI DI_CANTÙ.txt 12"
    "NE NE_check.txt 6"
    "PR PR_check.txt 6"
    "SA sollecitiÒ.spl 12"
    "PS sollecitips1.spl 12"
    "SA_ASC solleciti_asc.spl 6"
    "PS_ASC sollecitips_asc.spl 6"
)
for row in "${kinds[@]}"; do
    read -r kind name docs <<<"$row"
    out="check/out/$kind NICOLÒ"
    t0=$(date +%s.%N)
    "$wine" "$bin/tuk-spoolgen.exe" --kind "$kind" --documents "$docs" --seed 2407 --out "check/spool/$name"
    if ! status=$("$wine" "$bin/tuk-spoolbatch.exe" --kind "$kind" --spool "check/spool/$name" --out "$out" \
        --all --date 01/07/2024 2>"check/$kind.err"); then
        echo "windows: $kind composition failed"
        cat "check/$kind.err"
        failed=1
        continue
    fi
    pdfs=("$out"/*.pdf)
    if [[ ! -e "${pdfs[0]}" ]]; then
        echo "windows: $kind wrote no PDF"
        failed=1
        continue
    fi
    for pdf in "${pdfs[@]}"; do
        if command -v qpdf >/dev/null && ! qpdf --check "$pdf" >/dev/null 2>&1; then
            echo "windows: $pdf fails qpdf --check"
            failed=1
        fi
    done
    printf 'windows: %-7s %3d PDF in "%s" (%.1f s): %s\n' "$kind" "${#pdfs[@]}" "$out" \
        "$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN {print b - a}')" "$(tail -n 1 <<<"$status")"
done

expect_file() {
    if compgen -G "$1" >/dev/null; then
        echo "windows: found $(basename "$(compgen -G "$1" | head -n 1)")"
    else
        echo "windows: no file $1"
        failed=1
    fi
}

# A program folder with an accented name whose settings give folders with a drive letter and "\".
home="check/Programmi CANTÙ"
mkdir -p "$home"
cp -r "$bin"/__img "$bin"/__font "$bin"/*.ini "$home"/
spool_dir="Z:$(pwd -P | tr / '\\')\\check\\spool\\"
SPOOL_DIR="$spool_dir" awk '/^\[/ { section = $0 } section ~ /^\[DIFFIDE\]/ && /^pathSRC=/ { $0 = "pathSRC=" ENVIRON["SPOOL_DIR"] "\r" } { print }' \
    "$bin/Tuk_SpoolManager_BRIX_Percorsi.ini" >"$home/Tuk_SpoolManager_BRIX_Percorsi.ini"
settings=$("$wine" "$bin/tuk-spoolbatch.exe" --home "$home" --settings | tr -d '\r')
if ! grep -qxF "Tuk_SpoolManager_BRIX_Percorsi.DIFFIDE.pathSRC=$spool_dir" <<<"$settings"; then
    echo "windows: the program folder \"$home\" does not give DIFFIDE.pathSRC=$spool_dir"
    failed=1
fi
if "$wine" "$bin/tuk-spoolbatch.exe" --home "$home" --kind DI --spool "check/spool/DI_CANTÙ.txt" \
    --out "check/out/from CANTÙ" --all --date 01/07/2024 >/dev/null 2>&1; then
    echo "windows: composed from the program folder \"$home\" with DIFFIDE.pathSRC=$spool_dir"
else
    echo "windows: composing from the program folder \"$home\" failed"
    failed=1
fi
expect_file "check/out/from CANTÙ/DI_*_NICOLÒ-*.pdf"

# The accented names: a DIFFIDE letter per recipient named NICOLÒ, a SOLLECITI letter file named after
# its spool, and the name printed inside the letter.
expect_file "check/out/DI NICOLÒ/DI_*_NICOLÒ-*.pdf"
expect_file "check/out/SA NICOLÒ/SA_sollecitiÒ_*.pdf"
if command -v pdftotext >/dev/null; then
    letter=$(compgen -G "check/out/DI NICOLÒ/DI_*_NICOLÒ-*.pdf" | head -n 1 || true)
    if [[ -n "$letter" ]] && ! grep -q "NICOLÒ" <<<"$(pdftotext "$letter" -)"; then
        echo "windows: $letter does not show NICOLÒ"
        failed=1
    fi
fi
echo "windows: $([[ $failed -eq 0 ]] && echo all passed || echo FAILURES) in $(($(date +%s) - start)) s"
exit $failed
