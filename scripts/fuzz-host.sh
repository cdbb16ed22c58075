#!/usr/bin/env bash
# Builds the host's fuzz targets (clang, ASan and UBSan) in build/fuzz and runs every one:
#   scripts/fuzz-host.sh seeds      once over its committed seed corpus (host/fuzz/corpus/<name>)
#   scripts/fuzz-host.sh [SECONDS]  for SECONDS each (60 unless given), growing a working corpus in
#                                   build/fuzz/corpus/<name>; findings land in
#                                   build/fuzz/findings/<name>
# Expects the interface build in dist/ (make ui). Ends non-zero when any target reports a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_DIR=${FUZZ_DIR:-build/fuzz}
SOURCE=host/fuzz
mode=${1:-60}

if [ ! -f "$FUZZ_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S host -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORVANI_FUZZ=ON -DSORVANI_BUILD_TESTS=OFF -DSORVANI_DIST_DIR="$PWD/dist"
fi
cmake --build "$FUZZ_DIR"

status=0
for seeds in "$SOURCE"/corpus/*/; do
  name=$(basename "$seeds")
  options=(-timeout=10)
  [ -f "$SOURCE/$name.dict" ] && options+=(-dict="$SOURCE/$name.dict")
  if [ "$mode" = seeds ]; then
    echo "== $name: seed corpus"
    "$FUZZ_DIR/${name}_fuzz" "${options[@]}" -runs=0 "$seeds" 2>"$FUZZ_DIR/$name.log" || {
      cat "$FUZZ_DIR/$name.log"
      status=1
    }
  else
    echo "== $name: ${mode} s"
    mkdir -p "$FUZZ_DIR/corpus/$name" "$FUZZ_DIR/findings/$name"
    "$FUZZ_DIR/${name}_fuzz" "${options[@]}" -max_total_time="$mode" -print_final_stats=1 \
      -artifact_prefix="$FUZZ_DIR/findings/$name/" "$FUZZ_DIR/corpus/$name" "$seeds" || status=1
  fi
done
exit $status
