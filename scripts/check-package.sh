#!/usr/bin/env bash
# Checks the built Debian package: its desktop entry and AppStream metadata validate, its
# executable carries every protection of the hardened build, lintian reports no error, and it
# holds what a desktop needs to start and show the application.
# Usage: scripts/check-package.sh <folder holding the .deb>
set -euo pipefail

folder=${1:?usage: $0 <folder holding the .deb>}
debs=("$folder"/sorvani_*_amd64.deb)
[ -f "${debs[0]}" ] || { echo "no package in $folder: run make package" >&2; exit 1; }
deb=${debs[0]}

contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"

for path in usr/bin/sorvani \
  usr/share/applications/com.velmor.tayora-desktop.desktop \
  usr/share/metainfo/com.velmor.tayora-desktop.metainfo.xml \
  usr/share/icons/hicolor/256x256/apps/com.velmor.tayora-desktop.png \
  usr/share/doc/sorvani/copyright; do
  [ -e "$contents/$path" ] || { echo "the package lacks /$path" >&2; exit 1; }
done

# The updater's test builds trust a test release key; the product's executable never does.
test_key=$(base64 -w0 "$(dirname "$0")/../e2e/fixtures/release/_test-key.pub")
if grep -qF "$test_key" "$contents/usr/bin/sorvani"; then
  echo "the packaged executable trusts the test release key" >&2
  exit 1
fi

echo "== desktop-file-validate"
desktop-file-validate "$contents/usr/share/applications/com.velmor.tayora-desktop.desktop"
echo "== appstreamcli validate"
appstreamcli validate --no-net "$contents/usr/share/metainfo/com.velmor.tayora-desktop.metainfo.xml"
echo "== hardening-check"
# Every protection of the hardened build must be found in the packaged executable. Its
# control-flow protection cannot show as a mark on the whole file: Debian 12's C start-up
# objects carry none, and the linker marks a file only when all its parts do. That check is
# left to the instructions themselves: code built with -fcf-protection begins its functions
# with endbr64.
hardening-check --nocfprotection "$contents/usr/bin/sorvani"
# (grep reads the whole listing: stopping early would end objdump with a broken pipe.)
objdump -d "$contents/usr/bin/sorvani" | grep endbr64 >/dev/null ||
  { echo "the packaged executable was built without control-flow protection" >&2; exit 1; }
echo "== lintian"
# Lintian refuses to run as root only in spirit; it says so on every run.
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2)
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends
