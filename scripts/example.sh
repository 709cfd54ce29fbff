#!/usr/bin/env bash
# Builds both targets and runs the sepatext command (Linux build) on the
# bundled examples: the catalogue, recognition, both examples shown, and a
# conversion CSV -> TSV and TSV -> CSV into a temporary folder, with the
# results shown and compared with the originals.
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

echo
for name in adressen.csv artikel.tsv; do
    if cmp -s "$examples/$name" "$out/$name"; then
        echo "$name: converted there and back, the same bytes again"
    else
        echo "$name: the round trip changed the file" >&2
        exit 1
    fi
done
echo "The converted files are in $out"
