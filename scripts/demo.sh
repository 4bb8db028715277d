#!/usr/bin/env bash
# Builds the Linux program, puts the bundled sample drawing beside it as
# JWC_TEMP.TXT (as Jw_cad would) and opens the dialog. Without a display that
# opens it says so and runs the command-line equivalent, tamsu-convert, instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" cmake make g++ libfltk1.3-dev libx11-dev x11-utils \
  fonts-ipafont-gothic
build="$root/build"
cmake -S "$root" -B "$build" -DTAMSU_BUILD_TESTS=OFF -DTAMSU_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target tamsu tamsu-convert >/dev/null

demo="$build/demo"
mkdir -p "$demo"
cp "$build/app/fltk/tamsu" "$demo/tamsu"
cp "$root/samples/JWC_TEMP.TXT" "$demo/JWC_TEMP.TXT"
convert="$build/cli/tamsu-convert"
echo "The sample drawing holds:"
"$convert" --info "$demo/JWC_TEMP.TXT" | sed 's/^/  /'

# FLTK 1.3 draws through X11 only: the dialog needs a DISPLAY that opens.
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "Opening the dialog ($demo/tamsu); OK converts, Cancel leaves the file as it is."
  "$demo/tamsu"
else
  if [ -n "${DISPLAY:-}" ]; then why="The display $DISPLAY does not open"; else why="No display"; fi
  echo "$why: the dialog cannot open here. The same conversion without it:"
  echo "  $convert $demo/JWC_TEMP.TXT"
  "$convert" "$demo/JWC_TEMP.TXT"
fi
if head -c 2 "$demo/JWC_TEMP.TXT" | grep -q '^hd'; then
  echo "The answer in $demo/JWC_TEMP.TXT now holds:"
  "$convert" --info "$demo/JWC_TEMP.TXT" | sed 's/^/  /'
else
  echo "Cancelled: $demo/JWC_TEMP.TXT is unchanged."
fi
