#!/usr/bin/env bash
# Runs every test: host unit tests (also under ASan and UBSan), the host's fuzz targets over their
# seed corpora, interface tests, then the end-to-end journeys in the real window. Expects
# `make package` to have run (the Makefile's test target does that).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build/host}
status=0

echo "== Host unit tests"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 || status=1

echo "== Host unit tests under ASan and UBSan"
make --no-print-directory test-asan || status=1

echo "== Host fuzz targets over their seed corpora"
make --no-print-directory fuzz-seeds || status=1

echo "== Interface lint, type check and tests"
lint/node_modules/.bin/eslint . || status=1
npx tsc --noEmit -p . || status=1
npx vitest run || status=1

echo "== Debian package"
scripts/check-package.sh "$BUILD_DIR/package" || status=1

echo "== End-to-end journeys"
node e2e/run.mjs || status=1

exit $status
