#!/usr/bin/env bash
# Renders the application icon at the hicolor theme's sizes from the artwork source; the results
# are committed. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for s in 16 24 32 48 64 128 256 512; do
  rsvg-convert -w "$s" -h "$s" ../../modules/img/src/logo.svg -o "quillon-$s.png"
done
