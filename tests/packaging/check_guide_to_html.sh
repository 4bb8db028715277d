#!/usr/bin/env bash
# packaging/guide-to-html on small guides, one case a row: the page it writes
# (the title, Japanese lines joined without a blank, Latin words kept apart,
# bold and code spans in Japanese text, tables, images from the pictures
# folder, no maintainers' notes), the pictures it names for copying, and the
# guides it refuses. Skipped (77) without cmark-gfm.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../gui/gui_lib.sh
source "$root/tests/gui/gui_lib.sh"
command -v cmark-gfm >/dev/null || skip "cmark-gfm is not installed"

gui_make_tmp
work=$gui_tmp
mkdir -p "$work/docs/ja"
guide=$work/docs/ja/guide.md

# page GUIDE-TEXT: writes the guide and converts it into $work/page.html, the
# pictures it names into $work/pictures; the exit status is the converter's.
page() {
  printf '%s' "$1" >"$guide"
  rm -f "$work/page.html"
  "$root/packaging/guide-to-html" "$guide" "$work/page.html" manual >"$work/pictures" 2>"$work/err"
}

# has TEXT: the page holds TEXT, byte for byte.
has() {
  grep -qF -- "$1" "$work/page.html" || { echo "    not on the page: $1" >&2; return 1; }
}
lacks() {
  ! grep -qF -- "$1" "$work/page.html" || { echo "    on the page: $1" >&2; return 1; }
}

echo "a page"
page '# Tamsu の**使い方**

<!-- a note for the maintainers -->
選択した円ソリッドを
三角ソリッドに変換します。
zip を展開して
Jw_cad から選びます。
許容差は**図面の上の長さ**（**図寸**）で、`  24  ` も使えます。

- 一つ目の項目は
  二行です

| 変換前 | 変換後 |
|---|---|
| ![前](images/before.png) | ![後](../after.png) |

![前](images/before.png)
'
status=$?
check "converted (exit 0)" test "$status" = 0
check "UTF-8, in Japanese" has '<meta charset="utf-8">'
check "the page is in Japanese" has '<html lang="ja">'
check "the title is the first heading, without its markup" has '<title>Tamsu の使い方</title>'
check "the heading keeps its markup" has '<h1>Tamsu の<strong>使い方</strong></h1>'
check "Japanese lines meet without a blank" has '円ソリッドを三角ソリッドに変換します。'
check "a Latin word keeps the line break beside it" has $'展開して\nJw_cad から'
check "bold between Japanese characters and brackets" \
  has '許容差は<strong>図面の上の長さ</strong>（<strong>図寸</strong>）で'
check "a code span keeps a blank inside it" has '<code> 24 </code>'
check "a list item's lines meet too" has '<li>一つ目の項目は二行です</li>'
check "a table with its head" has '<th>変換前</th>'
check "images come from the pictures folder by their file names" \
  has '<td><img src="manual/before.png" alt="前" /></td>'
check "an image beside the guide's folder too" has '<img src="manual/after.png" alt="後" />'
check "no note for the maintainers" lacks 'a note for the maintainers'
check "no Markdown markup left" bash -c '! grep -qF -e "**" -e "](" -e "|---" "$1"' _ "$work/page.html"
# Each picture once, as the guide names it, in order of first use.
check "the pictures to copy" test "$(cat "$work/pictures")" = $'images/before.png\n../after.png'

echo "guides that are refused"
# refused GUIDE-TEXT MESSAGE: no exit 0, and the message says why.
refused() {
  local status=0
  page "$1" || status=$?
  ((status != 0)) || { echo "    converted" >&2; return 1; }
  grep -qF -- "$2" "$work/err" || { echo "    said: $(cat "$work/err")" >&2; return 1; }
}
check "no title" refused $'本文だけ\n' 'no "# " title'
check "two images of one file name" \
  refused $'# 題\n\n![a](a/x.png) ![b](b/x.png)\n' 'two images named x.png'
check "an image by an absolute path" refused $'# 題\n\n![a](/tmp/x.png)\n' 'is not a relative path'
check "an image from the web" refused $'# 題\n\n![a](https://example.com/x.png)\n' 'is not a relative path'
usage_refused() {
  local status=0
  "$root/packaging/guide-to-html" "$guide" 2>"$work/err" || status=$?
  [[ $status == 2 ]] && grep -qF 'usage: guide-to-html' "$work/err"
}
check "too few arguments (exit 2)" usage_refused

finish
