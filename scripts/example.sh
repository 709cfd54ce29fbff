#!/usr/bin/env bash
# Builds both targets and runs the sepatext command (Linux build) on the
# bundled examples: the catalogue, recognition, both DOS examples shown, a
# conversion CSV -> TSV and TSV -> CSV into a temporary folder, and a UTF-8
# file with LF line ends converted for the engine (code page 850, CR LF)
# and back, with the results shown and compared with the originals.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
out=$(mktemp -d "${TMPDIR:-/tmp}/sepatext-example.XXXXXX")
echo "Building both targets (log in $out/build.log) ..."
if ! bash "$top/scripts/build.sh" >"$out/build.log" 2>&1; then
    cat "$out/build.log" >&2
    exit 1
fi

cd "$top"
sepatext=$top/build/posix/sepatext
examples=examples

step() {
    echo
    echo "\$ sepatext $*"
    "$sepatext" "$@"
}

step --version
step formats
step recognize "$examples/adressen.csv" "$examples/artikel.tsv"
step show "$examples/adressen.csv" --names
step show "$examples/artikel.tsv" --names
step show "$examples/adressen.csv" --names --record 2 --json

step convert "$examples/adressen.csv" "$out/adressen.tsv" --names
step show "$out/adressen.tsv" --names
step convert "$out/adressen.tsv" "$out/adressen.csv" --names
step convert "$examples/artikel.tsv" "$out/artikel.csv" --names
step show "$out/artikel.csv" --names
step convert "$out/artikel.csv" "$out/artikel.tsv" --names

# A UTF-8 file as other programs write it: LF line ends, UTF-8 text.
# Read as it stands, it is no DOS text: the engine says why.
step recognize "$examples/orte-utf8.csv" || true
step show "$examples/orte-utf8.csv" --names --encoding utf-8
step convert "$examples/orte-utf8.csv" "$out/orte.csv" --names --encoding utf-8
step count "$out/orte.csv" --names
step show "$out/orte.csv" --names --select Ort,Bemerkung --jsonl
step convert "$out/orte.csv" "$out/orte-utf8.csv" --names --out-encoding utf-8 --eol lf

echo
for name in adressen.csv artikel.tsv orte-utf8.csv; do
    if cmp -s "$examples/$name" "$out/$name"; then
        echo "$name: converted there and back, the same bytes again"
    else
        echo "$name: the round trip changed the file" >&2
        exit 1
    fi
done
echo "The converted files are in $out"
