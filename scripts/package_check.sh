#!/usr/bin/env bash
# Checks the Debian package: its contents and dependencies, then the package unpacked into a scratch root
# (dpkg -x) and run there by a user who cannot write the program folder: the settings go to the user's
# folder, a SOLLECITI and a DIFFIDE spool with accented names are composed and archived.
# Usage: package_check.sh FILE.deb
set -euo pipefail
deb=$(realpath "$1")
failed=0
fail() {
    echo "package: $*"
    failed=1
}

contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
for f in ./opt/tuk-spoolmanager/tuk-spoolmanager ./opt/tuk-spoolmanager/tuk-spoolbatch \
    ./opt/tuk-spoolmanager/tuk-spoolgen ./opt/tuk-spoolmanager/Tuk_SpoolManager_BRIX.ini \
    ./opt/tuk-spoolmanager/__font/brixOCRB.ttf ./opt/tuk-spoolmanager/__img/BRIX_Spool_Bollettino.jpg \
    ./opt/tuk-spoolmanager/__font/LiberationSerif-Regular.ttf ./opt/tuk-spoolmanager/__font/Liberation-LICENSE.txt \
    ./opt/tuk-spoolmanager/__icc/sRGB.icc ./opt/tuk-spoolmanager/__icc/sRGB-LICENSE.txt \
    ./usr/bin/tuk-spoolbatch ./usr/share/applications/tuk-spoolmanager.desktop \
    ./usr/share/icons/hicolor/scalable/apps/tuk-spoolmanager.svg ./usr/share/man/man1/tuk-spoolbatch.1.gz; do
    grep -qxF "$f" <<<"$contents" || fail "no $f in the package"
done
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libc6 libqt6widgets6 libdeflate0; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

scratch=$(mktemp -d)
trap "chmod -R u+w \"$scratch\"; rm -rf \"$scratch\"" EXIT
chmod 755 "$scratch"
root="$scratch/root"
dpkg -x "$deb" "$root"
program="$root/opt/tuk-spoolmanager"

man=$(zcat "$root/usr/share/man/man1/tuk-spoolbatch.1.gz")
for heading in NAME SYNOPSIS OPTIONS FILES ENVIRONMENT EXAMPLES; do
    grep -q "^\.SH $heading" <<<"$man" || fail "the manual page has no $heading section"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/tuk-spoolmanager.desktop" || fail "desktop entry"
fi
for exe in "$program"/tuk-spoolmanager "$program"/tuk-spoolbatch "$program"/tuk-spoolgen; do
    if ldd "$exe" | grep -q "not found"; then fail "$(basename "$exe") misses libraries: $(ldd "$exe" | grep "not found")"; fi
done

# The user: "nobody" when run as root (root may write anywhere), else the caller with the program
# folder made read-only.
user_home="$scratch/home"
work="$scratch/work"
mkdir -p "$user_home" "$work/spool"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
    chown -R 65534:65534 "$user_home" "$work"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    chmod -R a-w "$root"
fi
run() {
    "${as_user[@]}" env -u XDG_CONFIG_HOME -u XDG_DESKTOP_DIR HOME="$user_home" "$@"
}
if run touch "$program/probe" 2>/dev/null; then
    fail "the user can write the program folder; the check is void"
fi
before=$(cd "$root" && find . -printf '%p %s %T@\n' | sort)

own="$user_home/.config/tuk-spoolmanager"
settings=$(run "$root/usr/bin/tuk-spoolbatch" --settings) || fail "--settings failed"
first=$(sed -n 1p <<<"$settings")
[[ "$first" == "settings folder: $own/" ]] || fail "--settings says \"$first\", not the user's folder $own/"
for ini in "$program"/*.ini; do
    cmp -s "$ini" "$own/$(basename "$ini")" || fail "$(basename "$ini") not copied into $own"
done
grep -qxF "Tuk_SpoolManager_BRIX.Opzioni.headLOGO=$program/__img/BRIX_Spool_Head_BANN.jpg" <<<"$settings" ||
    fail "the pictures are not taken from the program folder"

# kind, spool file name, a file the run must write
for row in "SA sollecitiÒ.spl SA_sollecitiÒ_*.pdf" "DI DI_CANTÙ.txt DI_*_NICOLÒ-*.pdf"; do
    read -r kind name expected <<<"$row"
    spool="$work/spool/$name"
    out="$work/out $kind NICOLÒ"
    run "$root/usr/bin/tuk-spoolgen" --kind "$kind" --documents 6 --seed 2407 --out "$spool"
    if ! status=$(run "$root/usr/bin/tuk-spoolbatch" --kind "$kind" --spool "$spool" --out "$out" --all --yes \
        --date 01/07/2024 2>"$scratch/$kind.err"); then
        fail "$kind: the composition failed: $(cat "$scratch/$kind.err")"
        continue
    fi
    compgen -G "$out/$expected" >/dev/null || fail "$kind: no $expected in $out"
    for pdf in "$out"/*.pdf; do
        qpdf --check "$pdf" >/dev/null 2>&1 || fail "$kind: $pdf fails qpdf --check"
    done
    [[ -e "$spool" ]] && fail "$kind: the spool was not archived"
    compgen -G "$work/spool/_archivio/*_$name" >/dev/null || fail "$kind: no archived copy of $name"
    echo "package: $kind composed as user $(run id -un): $(ls "$out" | wc -l) files; $(tail -n 1 <<<"$status")"
done
grep -q "Esecuzione delle procedure di avvio" "$own/Tuk_SpoolManager_BRIX.log" ||
    fail "no activity log in $own"
after=$(cd "$root" && find . -printf '%p %s %T@\n' | sort)
[[ "$before" == "$after" ]] || fail "the runs changed the installed files: $(diff <(echo "$before") <(echo "$after") | head)"

echo "package: $(basename "$deb") $([[ $failed -eq 0 ]] && echo passed || echo FAILED)"
exit $failed
