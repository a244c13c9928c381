#!/bin/sh
# Renders the committed PNG icons from their SVG sources (run after editing
# kolvo.svg or quorvane.svg; the build only embeds the results).
set -e
cd "$(dirname "$0")"
rsvg-convert -w 256 -h 256 kolvo.svg -o kolvo-256.png
for size in 16 24 32 48 64; do
  rsvg-convert -w "$size" -h "$size" quorvane.svg -o "quorvane-$size.png"
done
