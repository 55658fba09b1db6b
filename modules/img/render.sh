#!/usr/bin/env bash
# Renders the artwork sources in src/ into the PNG and ICO files the program uses.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert; the results are committed.
set -euo pipefail
cd "$(dirname "$0")"
png() { rsvg-convert "src/$1.svg" -o "$2"; }

png background background.png
png titleBar titleBar.png
png titleLogo titleLogo.png

# Image groups: src/skin<n>/<group>/<name>.svg becomes skin<n>/<group>/<name>.png.
for svg in src/skin*/*/*.svg; do
  rel=${svg#src/}
  out=${rel%.svg}.png
  mkdir -p "$(dirname "$out")"
  rsvg-convert "$svg" -o "$out"
done

# Tray icon: one image per common size, each drawn from the vector source.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sizes=(16 24 32 48 64 128 256)
for s in "${sizes[@]}"; do
  rsvg-convert -w "$s" -h "$s" src/logo.svg -o "$tmp/logo-$s.png"
done
files=()
for s in "${sizes[@]}"; do files+=("$tmp/logo-$s.png"); done
convert "${files[@]}" logo.ico
