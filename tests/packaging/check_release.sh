#!/usr/bin/env bash
# Builds the Windows release zip with packaging/make-release and checks it as a
# Jw_cad user gets it: the files in the zip, the DLLs the programs import, the
# guide's page and pictures, the batch file's directives, and the batch file
# run by Wine's cmd in code page 932 in a folder holding JWC_TEMP.TXT, as on
# 64-bit and on 32-bit Windows (tamsu64.exe, then tamsu32.exe), its dialog
# confirmed with Enter, the answer compared byte for byte with tamsu-convert's.
#
#   check_release.sh --convert PATH --sample PATH --work DIR [--windows-convert PATH]
#                    [--builds DIR64 DIR32] [--part all|main|32]
#
#   --convert PATH          tamsu-convert for Linux: the expected answer
#   --sample PATH           the exchange file to convert; its texts should not
#                           survive a wrong code page
#   --work DIR              holds the build folders and the zip between runs
#   --windows-convert PATH  tamsu-convert.exe, which must find code page 932
#                           under Wine before the batch file is run
#   --builds DIR64 DIR32    make the zip from these MinGW builds (make-release
#                           --builds) instead of building two more in DIR
#   --part PART             main: everything but the batch file on 32-bit
#                           Windows; 32: only that, skipped where 32-bit
#                           programs cannot run; all (the default): both
#
# Exit status: 0 all checks passed, 1 a check failed, 77 skipped (no MinGW-w64,
# zip or cmark-gfm; or no Wine, Xvfb, xdotool or --windows-convert, after the
# checks that need none passed; or 32-bit programs that cannot run here).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../gui/gui_lib.sh
source "$root/tests/gui/gui_lib.sh"

convert="" sample="" work="" windows_convert="" builds=() part=all skipped=""
while (($#)); do
  case $1 in
    --builds) builds=(--builds "$2" "$3"); shift 3 ;;
    --part) part=$2; shift 2 ;;
    --convert) convert=$2; shift 2 ;;
    --windows-convert) windows_convert=$2; shift 2 ;;
    --sample) sample=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "check_release.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -x $convert && -f $sample && -n $work ]] ||
  { echo "check_release.sh: --convert, --sample and --work are required" >&2; exit 2; }

for tool in x86_64-w64-mingw32-g++ i686-w64-mingw32-g++ x86_64-w64-mingw32-objdump \
  i686-w64-mingw32-objdump zip unzip iconv cmark-gfm; do
  command -v "$tool" >/dev/null || command -v "$tool-posix" >/dev/null ||
    skip "$tool is not installed"
done


if [[ $part == 32 ]]; then
  gui_skip_32_bit "tamsu32.exe (the batch file as on 32-bit Windows) was"
fi

version=$(sed -n 's/^project(Tamsu VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
echo "building the release $version (the first build takes a few minutes)"
mkdir -p "$work"
if ((${#builds[@]} == 0)); then builds=(--build-root "$work"); fi
zip_path=$("$root/packaging/make-release" --no-install "${builds[@]}" --out "$work/dist" |
  tail -n1)
[[ $zip_path == "$work/dist/tamsu-$version-windows.zip" && -f $zip_path ]] ||
  { echo "  FAIL  make-release did not write tamsu-$version-windows.zip (got '$zip_path')"; exit 1; }

unpacked=$(mktemp -d "${TMPDIR:-/tmp}/tamsu-release-check.XXXXXX")
cleanup() {
  rm -rf "$unpacked"
  gui_cleanup
}
trap cleanup EXIT
unzip -q "$zip_path" -d "$unpacked"
folder=$unpacked/Tamsu

# What the zip holds (not again for the 32-bit part alone).
if [[ $part != 32 ]]; then
  echo "the zip"
  guide=$root/docs/ja/使い方.md
  # The pictures the guide shows, as it names them (relative to the guide).
  guide_pictures=$(grep -o '!\[[^]]*\]([^)]*)' "$guide" | sed 's/.*(\(.*\))$/\1/' | sort -u)
  entries_are() {
    diff <(printf '%s\n' "$@" | LC_ALL=C sort) <(unzip -Z1 "$zip_path" | LC_ALL=C sort) >&2
  }
  mapfile -t picture_entries < <(sed 's|.*/|Tamsu/manual/|' <<<"$guide_pictures")
  check "one folder with the programs, the batch file, read-me, guide and license" entries_are \
    Tamsu/ Tamsu/LICENSE.txt Tamsu/README.txt Tamsu/TAMSU.BAT Tamsu/tamsu32.exe Tamsu/tamsu64.exe \
    Tamsu/manual.html Tamsu/manual/ "${picture_entries[@]}"
  check "the batch file is packaging/TAMSU.BAT byte for byte" \
    cmp "$root/packaging/TAMSU.BAT" "$folder/TAMSU.BAT"

  # Every line, the last one included, ends with CR LF.
  crlf_only() {
    [[ $(tail -c2 "$1" | od -An -tx1 | tr -d ' ') == 0d0a ]] &&
      (($(tr -cd '\n' <"$1" | wc -c) == $(LC_ALL=C grep -c $'\r$' "$1")))
  }
  readme_ok() {
    [[ $(head -c3 "$folder/README.txt" | od -An -tx1 | tr -d ' ') == efbbbf ]] &&
      crlf_only "$folder/README.txt" &&
      iconv -f UTF-8 -t UTF-16LE "$folder/README.txt" >/dev/null &&
      cmp -s <(tail -c +4 "$folder/README.txt" | tr -d '\r') "$root/packaging/README.txt"
  }
  check "README.txt: packaging/README.txt as UTF-8 with BOM and CR LF" readme_ok
  license_ok() {
    crlf_only "$folder/LICENSE.txt" && cmp -s <(tr -d '\r' <"$folder/LICENSE.txt") "$root/LICENSE"
  }
  check "LICENSE.txt: the repository's LICENSE with CR LF" license_ok

  # DLLs that every Windows since XP has in its system folder. MinGW's own
  # runtime (libstdc++-6.dll, libgcc_s_*.dll, libwinpthread-1.dll) must not
  # appear: nothing is installed beside the programs.
  windows_dlls='^(kernel32|user32|gdi32|comctl32|comdlg32|imm32|msvcrt|advapi32|shell32|ole32|oleaut32|shlwapi|uxtheme|version|ws2_32)\.dll$'
  program_ok() {  # program_ok FILE OBJDUMP FORMAT
    local file=$1 objdump=$2 format=$3 headers dlls bad
    command -v "$objdump" >/dev/null || objdump=$objdump-posix
    headers=$("$objdump" -p "$file") || return 1
    grep -q "file format $format\$" <<<"$headers" || { echo "    not $format" >&2; return 1; }
    dlls=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$headers")
    [[ -n $dlls ]] || { echo "    no imports found" >&2; return 1; }
    bad=$(grep -Ev "$windows_dlls" <<<"$dlls")
    [[ -z $bad ]] || { echo "    imports $bad" >&2; return 1; }
    # Stripped: the symbol table is empty.
    if "$objdump" -t "$file" | grep -q '^\['; then
      echo "    not stripped" >&2
      return 1
    fi
    # The version resource carries the project's version.
    [[ $(strings -el "$file" | grep -A1 -x FileVersion | tail -n1) == "$version" ]] ||
      { echo "    FileVersion is not $version" >&2; return 1; }
  }
  check "tamsu64.exe: x86-64, stripped, version $version, Windows DLLs only" \
    program_ok "$folder/tamsu64.exe" x86_64-w64-mingw32-objdump pei-x86-64
  check "tamsu32.exe: i386, stripped, version $version, Windows DLLs only" \
    program_ok "$folder/tamsu32.exe" i686-w64-mingw32-objdump pei-i386

  echo "the guide"
  manual=$folder/manual.html
  # The zip holds one folder, Tamsu: the guide and the read-me must name its
  # parent as the place to extract to (C:\jww gives C:\jww\Tamsu), never a
  # folder that would then hold a second Tamsu inside. The pictures are said
  # to differ from Jw_cad's screen, not Jw_cad from itself.
  extraction_ok() {
    local file
    for file in "$guide" "$root/packaging/README.txt"; do
      grep -q 'C:\\jww`\? \?を指定\|C:\\jww ）を指定' "$file" ||
        { echo "    $file does not say to extract into C:\\jww" >&2; return 1; }
      if grep -n 'C:\\jww\\Tamsu`\? *です\|C:\\jww\\Tamsu`\? *に展開' "$file" >&2; then
        echo "    $file says to extract into C:\\jww\\Tamsu (which would give Tamsu\\Tamsu)" >&2
        return 1
      fi
    done
    ! grep -n 'Jw_cad の画面は実際の見た目と' "$guide" >&2
  }
  check "the guide and the read-me extract the zip's Tamsu folder into C:\\jww" extraction_ok
  pictures_ok() {
    local picture
    [[ -n $guide_pictures ]] || { echo "    the guide shows no pictures" >&2; return 1; }
    while IFS= read -r picture; do
      cmp "$(dirname "$guide")/$picture" "$folder/manual/${picture##*/}" >&2 || return 1
    done <<<"$guide_pictures"
  }
  check "manual/ holds every picture of docs/ja/使い方.md byte for byte" pictures_ok
  shown_ok() {
    local src shown=0
    while IFS= read -r src; do
      shown=$((shown + 1))
      [[ $src == manual/* && -f $folder/$src ]] || { echo "    shows $src, not in the zip" >&2; return 1; }
    done < <(grep -o '<img src="[^"]*"' "$manual" | sed 's/^<img src="//; s/"$//')
    ((shown >= $(grep -c . <<<"$guide_pictures")))
  }
  check "manual.html shows its pictures from manual/" shown_ok
  # Every run of text between the guide's markup is text of the page, whose tags
  # are stripped and entities decoded; no Markdown markup is left on the page.
  whole_guide_ok() {
    perl -CSD -e '
      my ($md, $html) = map { local $/; open(my $f, "<", $_) or die "$_: $!\n"; <$f> } @ARGV;
      $md =~ s/<!--.*?-->//gs;
      $html =~ s/<[^>]*>//g;
      $html =~ s/\n//g;
      my %entity = (lt => "<", gt => ">", quot => "\"", amp => "&");
      $html =~ s/&(lt|gt|quot|amp);/$entity{$1}/g;
      my $missing = 0;
      for my $line (split /\n/, $md) {
        next if $line =~ /^\|[-|: ]+\|$/;
        $line =~ s/!\[[^\]]*\]\([^)]*\)/\n/g;
        $line =~ s/\[([^\]]*)\]\([^)]*\)/$1/g;
        $line =~ s/^(?:#+ |- |\s+)//;
        for my $piece (split /\*\*|`|\||\n/, $line) {
          $piece =~ s/^\s+|\s+$//g;
          next if $piece eq "" || index($html, $piece) >= 0;
          print STDERR "    not on the page: $piece\n";
          $missing++;
        }
      }
      for my $markup ("**", "![", "](", "|---") {
        next if index($html, $markup) < 0;
        print STDERR "    Markdown left on the page: $markup\n";
        $missing++;
      }
      exit($missing > 0);
    ' "$guide" "$manual"
  }
  check "manual.html holds the whole of docs/ja/使い方.md as text" whole_guide_ok
  check "manual.html is UTF-8 and says so" \
    bash -c 'iconv -f UTF-8 -t UTF-16LE "$1" >/dev/null && grep -q "<meta charset=\"utf-8\">" "$1"' _ "$manual"
  check "README.txt points to manual.html" grep -q 'manual\.html' "$folder/README.txt"

  echo "the batch file"
  bat=$folder/TAMSU.BAT
  bat_text=$(iconv -f CP932 -t UTF-8 "$bat" | tr -d '\r')
  check "CP932 text" iconv -f CP932 -t UTF-8 -o /dev/null "$bat"
  check "no byte-order mark" \
    bash -c '[[ $(head -c3 "$1" | od -An -tx1 | tr -d " ") != efbbbf ]]' _ "$bat"
  check "CR LF after every line" crlf_only "$bat"
  description_ok() {
    local first
    first=$(head -n1 <<<"$bat_text")
    # "REM " and a Japanese description, which Jw_cad shows in its file chooser.
    [[ $first == "REM "* && $first != *"#"* ]] && LC_ALL=C grep -q $'[\x80-\xff]' <<<"$first"
  }
  check "the first line is a REM with a Japanese description" description_ok
  directives_ok() {
    # Everything Jw_cad reads: the lines after the description up to REM #e.
    local got
    got=$(sed -n '2,/^REM #e$/p' <<<"$bat_text")
    local -a want=('REM #jww' 'REM #cd' 'REM #h1' 'REM #hc ?*' 'REM #g1' 'REM #zz' 'REM #zw'
      'REM #zc' 'REM #ht10' 'REM #ht20' 'REM #e')
    local -a lines
    mapfile -t lines <<<"$got"
    ((${#lines[@]} == ${#want[@]})) ||
      { printf '    directives:\n%s\n' "$got" >&2; return 1; }
    local i
    for ((i = 0; i < ${#want[@]}; i++)); do
      # shellcheck disable=SC2053
      [[ ${lines[i]} == ${want[i]} ]] ||
        { echo "    line $((i + 2)) is '${lines[i]}', not '${want[i]}'" >&2; return 1; }
    done
    # The prompt is Japanese text.
    LC_ALL=C grep -q $'^REM #hc .*[\x80-\xff]' <<<"$got"
  }
  check "the directives #jww #cd #h1 #hc #g1 #zz #zw #zc #ht10 #ht20 #e" directives_ok
fi

for tool in wineserver Xvfb xdotool localedef; do
  command -v "$tool" >/dev/null || finish "$tool is not installed: the batch file is not run"
done
gui_find_wine
[[ -n $gui_wine64 ]] || finish "Wine (Debian's wine64) is not installed: the batch file is not run"
[[ -f $windows_convert ]] ||
  finish "no --windows-convert to check the code page with: the batch file is not run"

# Wine's cmd reads the batch file, and the programs read JWC_TEMP.TXT, in the
# ANSI code page: 932 as on a Japanese Windows, or the checks mean nothing.
gui_start_x || exit 1
trap cleanup EXIT
echo "preparing a Wine prefix in code page 932 (the first start takes a while)"
check "Wine runs the Windows programs in code page 932" gui_start_wine "$windows_convert" ||
  finish

# windows_path PATH: the Windows path of a file, as Wine's winepath gives it.
windows_path() { gui_wine 64 winepath.exe -w "$1" 2>/dev/null | tr -d '\r'; }

# run_batch DIR BATCH-FILE: runs the batch file by its Windows path with
# another folder as the current one, as Jw_cad does.
run_batch() {
  local dir=$1 batch=$2
  mkdir -p "$gui_tmp/elsewhere"
  local loader windows_batch
  loader=$(gui_wine_loader 64) && windows_batch=$(windows_path "$batch") || return 1
  (cd "$gui_tmp/elsewhere" && WINELOADER=$loader exec "$loader" cmd /c "$windows_batch" \
    >"$dir/cmd.log" 2>&1) &
  gui_program_pid=$!
}

still_running() { kill -0 "$1" 2>/dev/null; }

"$convert" -q -o "$gui_tmp/expected.txt" "$sample"

# run_release BITS: the zip's folder unpacked where many users' paths lead (a
# blank and Japanese characters), the batch file run as Jw_cad runs it on
# 64-bit Windows, or on 32-bit Windows through a batch file (CP932, as cmd
# reads it) that sets what cmd reports there; Enter in the dialog.
run_release() {
  local bits=$1 dir="$gui_tmp/Jw cad 外部変形 $1/Tamsu" batch other=32
  [[ $bits == 32 ]] && other=64
  echo "the batch file under Wine, as on $bits-bit Windows"
  mkdir -p "$(dirname "$dir")"
  cp -r "$folder" "$dir"
  cp "$sample" "$dir/JWC_TEMP.TXT"
  batch=$dir/TAMSU.BAT
  if [[ $bits == 32 ]]; then
    batch="$gui_tmp/as 32-bit Windows.bat"
    printf '@echo off\r\nset PROCESSOR_ARCHITECTURE=x86\r\nset PROCESSOR_ARCHITEW6432=\r\ncall "%s"\r\n' \
      "$(windows_path "$dir/TAMSU.BAT")" | iconv -f UTF-8 -t CP932 >"$batch"
  fi
  run_batch "$dir" "$batch"
  local cmd_pid=$gui_program_pid
  if gui_wait_windows 1 180; then
    sleep 1
    check "$bits-bit: the batch file waits while the dialog is open" still_running "$cmd_pid"
    gui_focus "$(gui_windows | head -n1)"
    xdotool key Return
    check "$bits-bit: the batch file ends after Enter" gui_wait_exit 120
    check "$bits-bit: the answer is tamsu-convert's, byte for byte" \
      cmp "$gui_tmp/expected.txt" "$dir/JWC_TEMP.TXT"
    check "$bits-bit: tamsu$bits.exe ran" test -f "$dir/tamsu$bits.dat" -a ! -e "$dir/tamsu$other.dat"
  else
    check "$bits-bit: the dialog opens (cmd.log: $(tr -d '\r' <"$dir/cmd.log" | tail -n1))" false
  fi
}
if [[ $part == 32 ]]; then
  run_release 32
  finish
fi
run_release 64
if [[ $part == all ]]; then
  gui_find_wine
  if [[ -n $gui_no_i386 ]]; then
    skipped="$gui_no_i386: tamsu32.exe (the batch file as on 32-bit Windows) was not run"
  else
    run_release 32
  fi
fi

# Which program the batch file picks, seen in a folder without programs, where
# its answer is an error line naming the program it looked for.
lonely="$gui_tmp/no programs"
mkdir -p "$lonely"
cp "$bat" "$lonely/TAMSU.BAT"
picks() {  # picks ARCHITECTURE ARCHITEW6432 PROGRAM
  rm -f "$lonely/JWC_TEMP.TXT"
  printf '@echo off\r\nset PROCESSOR_ARCHITECTURE=%s\r\nset PROCESSOR_ARCHITEW6432=%s\r\ncall "%s"\r\n' \
    "$1" "$2" "$(windows_path "$lonely/TAMSU.BAT")" >"$lonely/as-$1-$2.bat"
  run_batch "$lonely" "$lonely/as-$1-$2.bat"
  gui_wait_exit 120 || return 1
  local answer
  answer=$(iconv -f CP932 -t UTF-8 "$lonely/JWC_TEMP.TXT" 2>/dev/null | tr -d '\r')
  [[ $answer == "he$3 が見つかりません。"* ]] || { echo "    answer: $answer" >&2; return 1; }
}
check "64-bit cmd on 64-bit Windows: tamsu64.exe" picks AMD64 '' tamsu64.exe
check "32-bit cmd on 64-bit Windows: tamsu64.exe" picks x86 AMD64 tamsu64.exe
check "32-bit Windows: tamsu32.exe" picks x86 '' tamsu32.exe
check "ARM64 Windows (runs x86 programs): tamsu32.exe" picks ARM64 '' tamsu32.exe

finish ${skipped:+"$skipped"}
