#!/usr/bin/env bash
# Installs the Debian packages and npm modules the build and the tests need.
# Runs as root, or through sudo otherwise; installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format clang libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  # The web view plays media through GStreamer; WebKitGTK brings -base and -good (WebM: VP8,
  # VP9, Vorbis, Opus); H.264 and AAC in MP4 need the libav decoders.
  gstreamer1.0-libav
  libcurl4-openssl-dev nlohmann-json3-dev libbrotli-dev libsodium-dev zlib1g-dev unzip
  libgtest-dev libcpp-httplib-dev libssl-dev
  nodejs npm
  # The test desktop: display, session bus, notification daemon, and a sound server with a
  # null sink, so that videos play with their sound on a machine without a sound card.
  xvfb xauth dbus dbus-x11 dunst pulseaudio xdotool minisign openssl iproute2 util-linux x11-utils imagemagick
  fonts-dejavu-core
  # Anime titles carry Japanese text; without a CJK font it draws as boxes.
  fonts-noto-cjk
  # A stand-in of PackageKit's D-Bus interface on a private system bus, for installing updates.
  python3-dbus python3-gi
  lintian desktop-file-utils appstream libglib2.0-bin
  # hardening-check, which the package check runs on the packaged executable.
  devscripts
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# A machine may carry its own Node.js outside Debian's package; keep it when it is new enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}")
  missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]}"

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Memasang paket Debian: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
# The linter keeps its own TypeScript, which its parser needs and the project's compiler lacks.
if [ ! -d lint/node_modules ] || [ lint/package-lock.json -nt lint/node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --prefix lint
fi
