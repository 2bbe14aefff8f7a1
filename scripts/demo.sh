#!/usr/bin/env bash
# The main job end to end: a generated spool of every kind, composed by the batch program into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
out=out
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== Settings resolved from the program folder $bin"
settings=$("$bin/tuk-spoolbatch" --settings)
sed -n 1,12p <<<"$settings"
echo "   ... ($(grep -c = <<<"$settings") settings in all)"

rm -rf "$out"
mkdir -p "$out"
# kind, spool file name, documents
demo_kinds=(
    "DI DI_demo.txt 12"
    "NE NE_demo.txt 12"
    "PR PR_demo.txt 12"
    "SA solleciti1.spl 25"
    "PS sollecitips1.spl 25"
    "SA_ASC solleciti_asc.spl 10"
    "PS_ASC sollecitips_asc.spl 10"
)
echo
printf '%-7s %-22s %6s %6s %8s  %s\n' kind spool files pages seconds status
for row in "${demo_kinds[@]}"; do
    read -r kind name docs <<<"$row"
    spool="$scratch/$name"
    "$bin/tuk-spoolgen" --kind "$kind" --documents "$docs" --seed 2407 --out "$spool"
    mkdir -p "$out/$kind"
    start=$(date +%s.%N)
    status=$("$bin/tuk-spoolbatch" --kind "$kind" --spool "$spool" --out "$out/$kind" --all 2>&1 | tail -n 1)
    end=$(date +%s.%N)
    pages=0
    files=0
    for pdf in "$out/$kind"/*.pdf; do
        [[ -e "$pdf" ]] || continue
        files=$((files + 1))
        pages=$((pages + $(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')))
    done
    first=$(ls "$out/$kind"/*.pdf 2>/dev/null | head -n 1)
    [[ -n "$first" ]] && pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$first" "$out/$kind/first_page"
    printf '%-7s %-22s %6d %6d %8.2f  %s\n' "$kind" "$name" "$files" "$pages" "$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')" "$status"
done
echo
echo "Letters, CSV files and run logs are in $out/<kind>/; first_page.png shows the first page of each kind."
