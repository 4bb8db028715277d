#!/usr/bin/env bash
# Draws the pictures of the Japanese guide (docs/ja/images/*.png): the unpacked
# folder, Jw_cad's menu, file chooser and range selection as simple sketches
# (texts taken from packaging/TAMSU.BAT), and the sample drawing before and
# after conversion as tamsu-convert draws it. Needs ImageMagick, rsvg-convert
# (librsvg2-bin) and the IPA Gothic font.
#
#   docs/ja/make-pictures.sh [TAMSU-CONVERT]   (default: build/cli/tamsu-convert)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
convert_tool=${1:-$root/build/cli/tamsu-convert}
out=$root/docs/ja/images
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
[[ -f $font ]] || font=/usr/share/fonts/truetype/fonts-japanese-gothic.ttf
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The description and the selection prompt, as Jw_cad shows them.
bat_text=$(iconv -f CP932 -t UTF-8 "$root/packaging/TAMSU.BAT" | tr -d '\r')
description=$(sed -n '1s/^REM //p' <<<"$bat_text")
prompt=$(sed -n 's/^REM #hc //p' <<<"$bat_text")

im() { convert -font "$font" -pointsize 13 "$@"; }
# save NAME: the picture on stdin as a small palette PNG.
save() { convert - -strip -colors 64 "PNG8:$out/$1"; }

# 1. The folder after unpacking, in Explorer's order: the folder first, then
# the files by name (as packaging/make-release fills the zip).
im -size 460x222 xc:white \
  -fill '#f0f0f0' -draw 'rectangle 0,0 459,26' -fill black -annotate +10+18 'C:\\jww\\Tamsu' \
  -fill '#dde8f5' -draw 'rectangle 0,27 459,47' -fill black \
  -annotate +10+42 '名前' -annotate +170+42 '種類' \
  -annotate +10+66 'manual' -annotate +170+66 'ファイル フォルダー（説明書の図）' \
  -annotate +10+88 'LICENSE.txt' -annotate +170+88 'テキスト文書（使用許諾）' \
  -annotate +10+110 'manual.html' -annotate +170+110 'HTML 文書（図入りの説明書）' \
  -annotate +10+132 'README.txt' -annotate +170+132 'テキスト文書（短い説明書）' \
  -fill '#fff6cc' -draw 'rectangle 2,139 457,158' -fill black \
  -annotate +10+154 'TAMSU.BAT' -annotate +170+154 'Windows バッチ ファイル ← Jw_cad で選ぶ' \
  -annotate +10+176 'tamsu32.exe' -annotate +170+176 'アプリケーション（32ビット版）' \
  -annotate +10+198 'tamsu64.exe' -annotate +170+198 'アプリケーション（64ビット版）' \
  -fill none -stroke '#999999' -draw 'rectangle 0,0 459,221' png:- | save unpack.png

# 2. Jw_cad's menu: その他 → 外部変形 (other items left out).
im -size 420x110 xc:'#f0f0f0' \
  -fill black -annotate +8+18 'ファイル(F) 編集(E) 表示(V) 作図(D) 設定(S)' \
  -fill '#cce4f7' -draw 'rectangle 300,3 370,24' -fill black -annotate +304+18 'その他(A)' \
  -fill white -stroke '#999999' -draw 'rectangle 300,25 416,106' -stroke none \
  -fill black -annotate +310+46 '…' \
  -fill '#cce4f7' -draw 'rectangle 302,55 414,76' -fill black -annotate +310+70 '外部変形(G)...' \
  -annotate +310+96 '…' png:- | save menu.png

# 3. The file chooser of 外部変形, showing the batch file's first REM line.
im -size 520x120 xc:white \
  -fill '#f0f0f0' -draw 'rectangle 0,0 519,26' -fill black -annotate +10+18 'ファイル選択  [外部変形]' \
  -annotate +10+46 '場所： C:\\jww\\Tamsu' \
  -fill '#cce4f7' -draw 'rectangle 8,58 511,84' -fill black \
  -annotate +16+76 'TAMSU' -annotate +90+76 "$description" \
  -fill '#666666' -annotate +10+108 'ダブルクリックで実行します' \
  -fill none -stroke '#999999' -draw 'rectangle 0,0 519,119' png:- | save chooser.png

# 4 and 5. The sample before and after conversion, drawn by tamsu-convert.
sample=$root/samples/JWC_TEMP.TXT
"$convert_tool" --info --svg "$tmp/before.svg" "$sample" >/dev/null
"$convert_tool" -q -o "$tmp/answer.txt" --svg "$tmp/after.svg" "$sample"
# rsvg-convert draws the SVG (texts included) on white, whatever SVG support
# ImageMagick was built with.
for name in before after; do
  rsvg-convert -b white "$tmp/$name.svg" |
    convert png:- -resize 800x -crop 800x300+0+60 +repage "$tmp/$name.png"
done

# 4. Range selection: the prompt in the status line, a dashed frame, 選択確定.
# +gravity after the splice: with no gravity a text's offset is its baseline,
# so the label's +19 sits inside the button (rows 4 to 24) beside the prompt.
im "$tmp/before.png" -resize 520x \
  -fill none -stroke '#d00000' -strokewidth 2 -draw 'stroke-dasharray 8 5 rectangle 20,10 505,185' \
  -stroke none -gravity north -background '#f0f0f0' -splice 0x28 +gravity \
  -fill black -annotate +8+19 "$prompt" \
  -fill white -stroke '#777777' -draw 'rectangle 440,4 512,24' -stroke none \
  -fill black -annotate +449+19 '選択確定' png:- | save select.png

# 5. Before, and after OK: fans of triangles and bands of quadrilaterals.
for name in before after; do
  convert "$tmp/$name.png" -resize 520x png:- | save "$name.png"
done

ls -l "$out"
