#!/usr/bin/env bash
# Installs the build into a DESTDIR under a temporary folder and checks the
# installed tree as it lies: the layout, only the program folder's own
# programs, relative run paths, nothing pointing into the build or source
# tree. Then, in a mount namespace whose build and source trees are empty
# tmpfs mounts, it runs from the install alone: every library resolves, the
# desktop entry and the metainfo validate, dvdstudio answers --help and
# --version without a display, starts off screen and logs its version, and
# dvdstudio-headless makes a VIDEO_TS that lsdvd lists. Every installed
# binary is hardened as Debian builds them (full RELRO, bind-now, stack
# protector, fortified calls) and names neither tree.
#
# usage: install_road.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

# The programs and libraries of the installed program folder, and nothing else.
expected_elves="dvdnav-walk dvdstudio dvdstudio-headless libBrio.so libDravik.so libLumo.so libMastrel.so
libOstra.so libTessar.so libVindel.so mastrel-run quillon-tool seix spumux vindel-play"
icon_sizes="16 22 24 32 48 64 96 128 256 512"

elves() { # every ELF file under $1
  find "$1" -type f -print0 | while IFS= read -r -d '' f; do
    [ "$(head -c 4 "$f" 2>/dev/null | od -An -c | tr -d ' ')" = '177ELF' ] && printf '%s\n' "$f"
  done
  return 0
}

# ---- From the install alone (run inside the namespace) ----------------------
run_installed() {
  local root=$1 build=$2 source=$3 version=$4 work=$5 hidden=$6
  local prefix=$root/usr folder=$root/usr/lib/dvdstudio
  if [ "$hidden" = 1 ]; then
    [ -e "$build/CMakeCache.txt" ] && fail "the build tree is still visible"
  fi

  # Every library of every installed binary resolves, and never into the trees.
  local f
  while read -r f; do
    local deps
    deps=$(env -i ldd "$f") || fail "ldd $f"
    if grep -q "not found" <<< "$deps"; then
      fail "$f: a library is not found from the install: $(grep 'not found' <<< "$deps")"
    fi
    if grep -qF -e "$build/" -e "$source/" <<< "$deps"; then
      fail "$f loads from the build or source tree: $deps"
    fi
  done < <(elves "$folder")

  desktop-file-validate "$prefix/share/applications/dvdstudio.desktop" || fail "desktop-file-validate"
  appstreamcli validate --no-net "$prefix/share/metainfo/com.tallowbay.dvdstudio.metainfo.xml" ||
    fail "appstreamcli validate"

  # A user's clean environment: own XDG folders, the install's bin on the PATH.
  local home=$work/home
  mkdir -p "$home/config" "$home/data" "$home/state" "$home/runtime" "$home/tmp"
  chmod 0700 "$home/runtime"
  local env=(env -i HOME="$home" PATH="$prefix/bin:/usr/bin:/bin" LANG=C.UTF-8
             XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state"
             XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" QT_QPA_PLATFORM=offscreen VINDEL_AUDIO=null)
  # A sanitizer build keeps the options its run chose (tools/sanitize-test.sh).
  local var
  for var in ASAN_OPTIONS UBSAN_OPTIONS; do
    [ -z "${!var:-}" ] || env+=("$var=${!var}")
  done

  [ "$("${env[@]}" sh -c 'command -v dvdstudio')" = "$prefix/bin/dvdstudio" ] || fail "dvdstudio is not on the PATH"
  # No display at all: help and version still answer; a plain start says
  # in one line what to use instead.
  local bare=()
  for var in "${env[@]}"; do [ "${var#QT_QPA_PLATFORM=}" = "$var" ] && bare+=("$var"); done
  "${bare[@]}" dvdstudio --help > "$work/help.out" 2>&1 || fail "dvdstudio --help: $(cat "$work/help.out")"
  grep -q "^Usage: dvdstudio" "$work/help.out" || fail "dvdstudio --help: $(cat "$work/help.out")"
  [ "$("${bare[@]}" dvdstudio --version 2>&1)" = "dvdstudio $version" ] || fail "dvdstudio --version"
  local code=0
  "${bare[@]}" dvdstudio > "$work/nodisplay.out" 2>&1 || code=$?
  [ "$code" = 1 ] && [ "$(wc -l < "$work/nodisplay.out")" = 1 ] && grep -q "dvdstudio-headless" "$work/nodisplay.out" ||
    fail "dvdstudio without a display ended with $code: $(cat "$work/nodisplay.out")"
  echo "dvdstudio from the install answers --help and --version without a display"
  "${env[@]}" dvdstudio > "$work/dvdstudio.out" 2>&1 &
  local pid=$! deadline=$((SECONDS + 240)) logged=0
  while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
    if grep -rqsF "App Version:$version" "$home/state"; then logged=1; break; fi
    sleep 1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ "$logged" != 1 ]; then
    cat "$work/dvdstudio.out" >&2
    fail "the installed dvdstudio did not log 'App Version:$version'"
  fi
  echo "dvdstudio from the install logged its version $version"

  ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=640x360:rate=25" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 4 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$work/clip.mp4"
  "${env[@]}" "$folder/dvdstudio-headless" "$work/out" "$work/clip.mp4" --label INSTALLED --no-iso \
    > "$work/headless.out" 2>&1 || { cat "$work/headless.out" >&2; fail "dvdstudio-headless from the install"; }
  local video_ts
  video_ts=$(sed -n 's/^VIDEO_TS: //p' "$work/headless.out" | head -n 1)
  [ -n "$video_ts" ] && [ -d "$video_ts" ] || { cat "$work/headless.out" >&2; fail "no VIDEO_TS folder made"; }
  local listing
  listing=$(lsdvd "$video_ts" 2>&1) || fail "lsdvd $video_ts: $listing"
  grep -q "^Title: 01" <<< "$listing" || fail "lsdvd lists no title: $listing"
  echo "dvdstudio-headless from the install made $video_ts:"
  echo "$listing"
}

if [ "${1:-}" = "--installed" ]; then
  shift
  hidden=$6
  if [ "$hidden" = 1 ]; then
    # This process is alone in its mount namespace: empty the trees for it.
    mount -t tmpfs -o size=1m,mode=0700 hidden "$3"
    [ -d "$2" ] && mount -t tmpfs -o size=1m,mode=0700 hidden "$2"
  fi
  run_installed "$@"
  exit 0
fi

# ---- The install, checked as it lies ------------------------------------------
build=$(realpath "$1") source=$(realpath "$2") version=$3
base=${TMPDIR:-/tmp}
case "$(realpath "$base")/" in "$build"/* | "$source"/*) base=/tmp ;; esac
work=$(mktemp -d "$base/install-road.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root prefix=$work/root/usr folder=$work/root/usr/lib/dvdstudio

DESTDIR=$root cmake --install "$build" --prefix /usr --strip > "$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }

[ "$(readlink "$prefix/bin/dvdstudio")" = "../lib/dvdstudio/dvdstudio" ] || fail "bin/dvdstudio is not a relative link"
[ "$(ls "$prefix/bin")" = "dvdstudio" ] || fail "bin holds more than dvdstudio: $(ls "$prefix/bin")"
# Relative where both ends lie under /usr, as Debian's policy asks.
dvdauthor=$(command -v dvdauthor)
[ "$(realpath -m "$folder/$(readlink "$folder/dvdauthor")")" = "$(realpath -m "$root$dvdauthor")" ] ||
  fail "no link to $dvdauthor in the program folder: $(readlink "$folder/dvdauthor")"
[ "$(readlink "$folder/dvdauthor" | cut -c1)" != / ] || fail "the dvdauthor link is absolute"

# The data as the build lays them out.
for d in Profile StandardTemplates sound; do
  diff -r "$build/bin/$d" "$folder/$d" > /dev/null || fail "$d differs from build/bin/$d"
done
for f in skin.rcc settings.dat; do cmp -s "$build/bin/$f" "$folder/$f" || fail "$f differs from build/bin/$f"; done

# Programs and libraries: the expected ones, no test, bench or build tool.
found=$(elves "$work/root" | sed "s|^$folder/||" | sort | tr '\n' ' ' | sed 's/ $//')
[ "$found" = "$(echo $expected_elves)" ] || fail "installed binaries: $found; expected: $(echo $expected_elves)"

# Run paths are the program folder itself; no trace of the trees in the
# dynamic sections, nor in any installed file.
while read -r f; do
  dynamic=$(readelf -d "$f")
  paths=$(sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p' <<< "$dynamic")
  case "$(basename "$f")" in
    lib*.so) [ -z "$paths" ] || [ "$paths" = '$ORIGIN' ] || fail "$f run path: $paths" ;;
    *) [ "$paths" = '$ORIGIN' ] || fail "$f run path: '$paths'" ;;
  esac
  grep -qF -e "$build" -e "$source" <<< "$dynamic" && fail "$f: the dynamic section names the build or source tree"
done < <(elves "$folder")
if grep -rlF -e "$build" -e "$source" "$work/root"; then fail "installed files above name the build or source tree"; fi

# Hardening as dpkg-buildflags asks: full RELRO (GNU_RELRO and BIND_NOW),
# the stack protector, and the fortified variants of the C library's
# checked calls wherever such calls are made.
# A sanitizer build leaves fortification out (its own checks replace it).
sanitized=0
grep -qx 'DVDSTUDIO_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null && sanitized=1
fortifiable='memcpy|memmove|memset|strcpy|strncpy|strcat|strncat|sprintf|snprintf|vsprintf|vsnprintf|printf|fprintf|vfprintf|read|pread64|fgets|getcwd|realpath|readlink|wcscpy|mbstowcs|wcstombs|poll|recv|confstr'
while read -r f; do
  readelf -lW "$f" | grep -q GNU_RELRO || fail "$f: no GNU_RELRO"
  readelf -dW "$f" | grep -qE "\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW" || fail "$f: not linked with -z now"
  symbols=$(readelf --dyn-syms -W "$f" | awk '$7 == "UND" {sub(/@.*/, "", $8); print $8}')
  grep -qx "__stack_chk_fail" <<< "$symbols" || fail "$f: no stack protector"
  if [ "$sanitized" = 0 ] && grep -qxE "$fortifiable" <<< "$symbols" && ! grep -qE '^__.*_chk$' <<< "$symbols"; then
    fail "$f: calls $(grep -xE "$fortifiable" <<< "$symbols" | tr '\n' ' ')but none fortified"
  fi
done < <(elves "$folder")
if [ "$sanitized" = 1 ]; then
  echo "every installed binary: GNU_RELRO, BIND_NOW, stack protector, no build path (a sanitizer build: not fortified)"
else
  echo "every installed binary: GNU_RELRO, BIND_NOW, stack protector, fortified calls, no build path"
fi

# The launcher entry, the metainfo and the icon at every size.
grep -qx "Exec=dvdstudio" "$prefix/share/applications/dvdstudio.desktop" || fail "desktop entry Exec"
grep -qx "GenericName=DVD Authoring" "$prefix/share/applications/dvdstudio.desktop" || fail "desktop entry GenericName"
grep -q "<caption>" "$prefix/share/metainfo/com.tallowbay.dvdstudio.metainfo.xml" || fail "metainfo has no screenshot caption"
for s in $icon_sizes; do
  png=$prefix/share/icons/hicolor/${s}x$s/apps/dvdstudio.png
  file "$png" | grep -q "PNG image data, $s x $s," || fail "icon $png is not $s x $s"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/dvdstudio.svg" ] || fail "no scalable icon"
echo "installed tree checked"

# From the install alone. Debian's dvdauthor, which the package depends on,
# stands beside the installed command, where the relative link finds it.
ln -s "$dvdauthor" "$root$dvdauthor"
# The script itself lives in the source tree, which is about to disappear:
# run a copy.
cp "$0" "$work/install_road.sh"
# A mount namespace as root, else in a user namespace of our own.
mkdir "$work/probe"
namespace=
for ns in "unshare --mount --propagation private" "unshare --user --map-root-user --mount --propagation private"; do
  if $ns mount -t tmpfs probe "$work/probe" 2>/dev/null; then namespace=$ns; break; fi
done
if [ -n "$namespace" ]; then
  $namespace bash "$work/install_road.sh" --installed "$root" "$build" "$source" "$version" "$work" 1
else
  echo "NOTE: no mount namespace here (unshare refused): the trees stay visible; the library check still rejects them"
  bash "$work/install_road.sh" --installed "$root" "$build" "$source" "$version" "$work" 0
fi
echo "PASS"
