#!/usr/bin/env bash
# Makes the stand-in's small video clips (server/media/clip-N.webm): 12 s of a moving
# test picture with a tone, VP8 and Vorbis in WebM, which the GStreamer backend of
# Qt Multimedia plays with the base and good plug-ins alone. The seek index goes first
# so that a player streaming over HTTP can seek before it has read the whole file.
# Run again only to change them.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/server/media"
mkdir -p "$out"
for i in 0 1 2; do
  ffmpeg -v error -y \
    -f lavfi -i "testsrc2=size=320x180:rate=15:duration=12" \
    -f lavfi -i "sine=frequency=$((440 + i * 110)):duration=12:sample_rate=22050" \
    -vf "hue=h=$((i * 120))" -c:v libvpx -b:v 120k -g 15 \
    -c:a libvorbis -ac 1 -q:a 0 -shortest -cues_to_front 1 -fflags +bitexact "$out/clip-$i.webm"
done
