#!/usr/bin/env bash
# Makes the small videos the fixture sites serve, from Debian's ffmpeg:
#   e2e/fixtures/filedon/storage/videos/kbp-sample.mp4  H.264 (Main) and AAC-LC in MP4, 48 s,
#     the moov box at the front so that playback starts before the whole file is read;
#   e2e/fixtures/oploverz/player/media/kbp-sample.webm  VP8 and Opus in WebM, 20 s;
#   e2e/fixtures/filedon/storage/videos/kbp-long.mp4    the same kind of MP4, 180 s,
#     long enough for an opening from 60 s to 150 s that the player offers to skip;
#   e2e/fixtures/filedon/storage/videos/kbp-full.mp4    an episode's full 24 minutes, picture only,
#     160x90 at 2 frames a second (about 130 KB), for a place like 00:12:34 to exist.
# Colour bars with a white square that crosses the picture, and a steady tone: enough to see
# and hear that it plays, small enough to keep in the repository (about 130 KB and 60 KB).
# The MP4 is long enough for the player's resume rule (more than 10 s in, more than 30 s left).
# Runs as root, or through sudo otherwise, when ffmpeg still has to be installed.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v ffmpeg >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends ffmpeg
fi

MP4=e2e/fixtures/filedon/storage/videos/kbp-sample.mp4
WEBM=e2e/fixtures/oploverz/player/media/kbp-sample.webm
LONG=e2e/fixtures/filedon/storage/videos/kbp-long.mp4
FULL=e2e/fixtures/filedon/storage/videos/kbp-full.mp4
mkdir -p "$(dirname "$MP4")" "$(dirname "$WEBM")"

# picture: bars, a 24 px square moving 80 px a second along the bottom; sound: a sine tone
sources() {
  local seconds=$1 tone=$2 rate=$3
  SOURCES=(
    -f lavfi -i "smptebars=size=320x180:rate=12:duration=$seconds"
    -f lavfi -i "color=c=white:size=24x24:rate=12:duration=$seconds"
    -f lavfi -i "sine=frequency=$tone:sample_rate=$rate:duration=$seconds"
    -filter_complex "[0:v][1:v]overlay=x='mod(t*80,296)':y=150[v]" -map "[v]" -map 2:a
  )
}
REPRODUCIBLE=(-map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact)

sources 48 440 22050
ffmpeg -hide_banner -loglevel error -y "${SOURCES[@]}" \
  -c:v libx264 -profile:v main -preset veryslow -crf 30 -pix_fmt yuv420p -g 24 \
  -c:a aac -ac 1 -b:a 12k -movflags +faststart "${REPRODUCIBLE[@]}" "$MP4"

sources 20 660 48000
ffmpeg -hide_banner -loglevel error -y "${SOURCES[@]}" \
  -c:v libvpx -b:v 40k -c:a libopus -ac 1 -b:a 12k "${REPRODUCIBLE[@]}" "$WEBM"

sources 180 440 22050
ffmpeg -hide_banner -loglevel error -y "${SOURCES[@]}" \
  -c:v libx264 -profile:v main -preset veryslow -crf 34 -pix_fmt yuv420p -g 24 \
  -c:a aac -ac 1 -b:a 12k -movflags +faststart "${REPRODUCIBLE[@]}" "$LONG"

ffmpeg -hide_banner -loglevel error -y -f lavfi -i "smptebars=size=160x90:rate=2:duration=1440" \
  -c:v libx264 -profile:v main -preset veryslow -crf 40 -pix_fmt yuv420p -g 20 -movflags +faststart \
  -map_metadata -1 -fflags +bitexact -flags:v +bitexact "$FULL"

ls -l "$MP4" "$WEBM" "$LONG" "$FULL"
