#!/usr/bin/env bash
# Drives tuk-spoolmanager.exe under Wine on a virtual X display as an operator would, by keyboard: DIFFIDE ›
# "fai tutto", the spool file named in the open dialog, "Sì" to the archiving question, the output folder
# shown by the system's file manager, then File › Esci. Passes when every letter of the spool is in the
# output folder and passes `qpdf --check`, the spool has moved to its archive and the program exits with
# status 0. Every wait has a time limit; a failure says what was awaited, names the windows shown and leaves
# a screenshot. Xvfb, the program and Wine's server are always ended.
# Usage: windows_smoke.sh BUILD_DIR (TUK_SMOKE_SHOTS=1: a screenshot after each step as well)
set -euo pipefail
cd "$1"
wine=$(command -v wine64 || true)
[[ -n "$wine" ]] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[[ -n "$wineserver" ]] || wineserver=/usr/lib/wine/wineserver64
export WINEPREFIX="$PWD/wine" WINEDEBUG=-all
for tool in Xvfb xdotool xwd qpdf; do
    command -v "$tool" >/dev/null || {
        echo "smoke: $tool is missing (scripts/setup.sh windows installs it)"
        exit 1
    }
done

work=$PWD/smoke
documents=6
spool=DI_smoke.txt
rm -rf "$work"
mkdir -p "$work/spool" "$work/out"
start=$SECONDS
say() { printf 'smoke: %-48s (%d s)\n' "$*" $((SECONDS - start)); }

# A program folder of its own, whose paths file (CRLF lines) gives the DIFFIDE spool and output folders.
home=$work/program
mkdir -p "$home"
cp -r bin/tuk-spoolmanager.exe bin/__img bin/__font bin/__icc bin/*.ini "$home"/
windows_name() { echo "Z:$(tr / '\\' <<<"$1")\\"; }
SRC=$(windows_name "$work/spool") DST=$(windows_name "$work/out") awk '
    { sub(/\r$/, "") }
    /^\[/ { section = $0 }
    section == "[DIFFIDE]" && /^pathSRC=/ { $0 = "pathSRC=" ENVIRON["SRC"] }
    section == "[DIFFIDE]" && /^pathDST=/ { $0 = "pathDST=" ENVIRON["DST"] }
    { print $0 "\r" }' bin/Tuk_SpoolManager_BRIX_Percorsi.ini >"$home/Tuk_SpoolManager_BRIX_Percorsi.ini"
timeout 120 "$wine" wineboot --init >/dev/null 2>&1 || true
timeout 60 "$wine" bin/tuk-spoolgen.exe --kind DI --documents "$documents" --seed 2407 --out "$work/spool/$spool" \
    >/dev/null || {
    echo "smoke: tuk-spoolgen.exe made no spool"
    exit 1
}

xvfb_pid="" app_pid="" display=""
cleanup() {
    if [[ -n "$app_pid" ]]; then kill "$app_pid" 2>/dev/null || true; fi
    timeout 30 "$wineserver" -k 2>/dev/null || true
    if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

window() { # the first shown window whose title matches the regular expression
    timeout 10 xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1
}
shown_windows() {
    local id
    for id in $(timeout 10 xdotool search --onlyvisible --name . 2>/dev/null); do
        printf '  "%s"\n' "$(timeout 5 xdotool getwindowname "$id" 2>/dev/null)"
    done
}
# Without a window manager Wine draws the windows that lie over the main window only where they leave it
# bare: each other window is moved below it before the screenshot, on a screen tall enough for that.
screenshot() { # NAME: the display as NAME.png (NAME.xwd without netpbm); prints the file
    local xwd=$work/$1.xwd id y=680
    [[ -n "$display" ]] || return 0
    for id in $(timeout 10 xdotool search --onlyvisible --name . 2>/dev/null); do
        [[ "$id" == "${main:-}" ]] && continue
        timeout 5 xdotool windowmove "$id" 0 "$y" 2>/dev/null || true
        y=$((y + 40))
    done
    sleep 1
    timeout 20 xwd -root -silent -display "$display" >"$xwd" 2>/dev/null || return 0
    if command -v xwdtopnm >/dev/null && xwdtopnm "$xwd" 2>/dev/null | pnmtopng >"$work/$1.png" 2>/dev/null; then
        rm -f "$xwd"
        echo "$work/$1.png"
    else
        echo "$xwd"
    fi
}
shot=0
step_shot() {
    [[ "${TUK_SMOKE_SHOTS:-0}" == 1 ]] || return 0
    shot=$((shot + 1))
    echo "smoke: $(screenshot "step$shot-$1")"
}
fail() {
    echo "smoke: FAILED after $((SECONDS - start)) s: $*"
    if [[ -n "$display" ]]; then
        echo "smoke: windows shown:"
        shown_windows
        echo "smoke: the display at that moment: $(screenshot failure)"
    fi
    exit 1
}

app_status=""
app_ended() {
    [[ -n "$app_status" ]] && return 0
    kill -0 "$app_pid" 2>/dev/null && return 1
    app_status=0
    wait "$app_pid" || app_status=$?
    return 0
}
# Message boxes that only a fault brings up.
trouble() {
    local title
    for title in "^ERRORE!$" "^ATTENZIONE$" "^Il percorso non esiste$" "^Il file non esiste$" "^Impossibile" \
        "^Cartella non aperta$"; do
        [[ -z "$(window "$title")" ]] || fail "a message box \"${title//[\^\$]/}\" came up"
    done
    return 0
}
wait_for() { # SECONDS WHAT COMMAND...: until the command succeeds, the program ends or the time is up
    local seconds=$1 what=$2
    shift 2
    local until=$((SECONDS + seconds))
    until "$@"; do
        app_ended && fail "the program ended (status $app_status) while waiting for $what"
        trouble
        ((SECONDS < until)) || fail "no $what within $seconds s"
        sleep 0.5
    done
}
found_window() { # VARIABLE REGEX
    local id
    id=$(window "$2")
    [[ -n "$id" ]] && printf -v "$1" '%s' "$id"
}
gone() { [[ -z "$(window "$1")" ]]; }
# Keys to a window: with no window manager only an explicit focus sends them there. Wine may move the focus
# to another of its windows meanwhile, so callers check the effect and send again when it did not come.
keys() { # WINDOW KEY...
    local id=$1
    shift
    timeout 10 xdotool windowfocus --sync "$id" 2>/dev/null || timeout 10 xdotool windowfocus "$id" 2>/dev/null ||
        true
    sleep 0.3
    timeout 10 xdotool key --clearmodifiers --delay 150 "$@" || true
}
keys_until() { # TRIES SECONDS WHAT WINDOW "KEY..." COMMAND...: keys to WINDOW until the command succeeds
    local tries=$1 seconds=$2 what=$3 id=$4 keyset n
    read -ra keyset <<<"$5"
    shift 5
    for ((n = 1; n < tries; n++)); do
        keys "$id" "${keyset[@]}"
        local until=$((SECONDS + seconds))
        while ((SECONDS < until)); do
            "$@" && return 0
            app_ended && fail "the program ended (status $app_status) while waiting for $what"
            trouble
            sleep 0.5
        done
        say "no $what yet: the keys again"
    done
    keys "$id" "${keyset[@]}"
    wait_for "$seconds" "$what" "$@"
}

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1400x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
until [[ -s "$work/display" ]]; do
    kill -0 "$xvfb_pid" 2>/dev/null || {
        cat "$work/xvfb.log"
        fail "Xvfb did not start"
    }
    ((SECONDS - start < 30)) || fail "Xvfb gave no display within 30 s"
    sleep 0.2
done
display=:$(head -n 1 "$work/display")
export DISPLAY=$display
say "Xvfb on $display"

# Wine's desktop process keeps the display it was started with: the one the generator started had none.
timeout 30 "$wineserver" -k 2>/dev/null || true
timeout 30 "$wineserver" -w 2>/dev/null || true
"$wine" "$home/tuk-spoolmanager.exe" >"$work/app.log" 2>&1 &
app_pid=$!
main=""
wait_for 90 "main window \"Tuk® SPOOL MANAGER (BRIX)\"" found_window main "SPOOL MANAGER \(BRIX\)"
sleep 1
say "main window shown"
step_shot main

# DIFFIDE › fai tutto: the open dialog, in the DIFFIDE spool folder with its file-name field focused.
dialog=""
keys_until 3 15 "open dialog \"Scegli il file dello spool delle DIFFIDE...\"" "$main" "alt+d t" \
    found_window dialog "^Scegli il file dello spool delle DIFFIDE"
sleep 1
say "open dialog shown"
timeout 10 xdotool windowfocus --sync "$dialog" 2>/dev/null || true
timeout 10 xdotool key --clearmodifiers ctrl+a
timeout 10 xdotool type --clearmodifiers --delay 60 "$spool"
step_shot dialog
keys_until 2 10 "open dialog closed after Enter" "$dialog" Return gone "^Scegli il file dello spool delle DIFFIDE"
say "spool $spool chosen"

# The load and the letters, then the archiving question: "Sì" is its default button.
question=""
wait_for 180 "archiving question \"Vuoi spostare il file?\"" found_window question "^Vuoi spostare il file\?$"
sleep 1
pdfs=("$work"/out/DI_*.pdf)
say "letters made: ${#pdfs[@]} PDF"
step_shot question
archived() { compgen -G "$work/spool/_archivio/*_$spool" >/dev/null && [[ ! -e "$work/spool/$spool" ]]; }
keys_until 2 30 "spool archived in spool/_archivio" "$question" Return archived
say "spool archived"

# The output folder in Wine's file manager, a window named after the folder; closed again.
folder=""
wait_for 60 "file manager window \"out\"" found_window folder "^out$"
sleep 1
say "output folder shown by the file manager"
step_shot folder
keys_until 3 10 "file manager closed" "$folder" alt+F4 gone "^out$"

# File › Esci, then the farewell picture; the program must end by itself with status 0.
keys_until 3 20 "end of the program after File › Esci" "$main" "alt+f e" app_ended
say "program ended with status $app_status"
[[ "$app_status" -eq 0 ]] || fail "tuk-spoolmanager.exe exited with status $app_status"

pdfs=("$work"/out/DI_*.pdf)
[[ -e "${pdfs[0]}" && ${#pdfs[@]} -eq $documents ]] ||
    fail "$documents letters expected in $work/out, found $(compgen -G "$work/out/DI_*.pdf" | wc -l)"
for pdf in "${pdfs[@]}"; do
    qpdf --check "$pdf" >/dev/null 2>&1 || fail "$pdf fails qpdf --check"
done
compgen -G "$work/out/*.csv" >/dev/null || fail "no run CSV in $work/out"
say "passed: $documents letters pass qpdf --check"
