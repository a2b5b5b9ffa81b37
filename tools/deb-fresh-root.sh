#!/usr/bin/env bash
# Installs the dvdstudio .deb into a fresh Debian 12 root made with
# debootstrap, apt resolving its dependencies from the mirror, and runs the
# headless road there: dvdstudio-headless imports a generated clip and makes
# a VIDEO_TS folder, which lsdvd (installed in the root too) lists. Then
# apt purges the package and nothing of it may be left.
# Needs root, debootstrap and the network; not part of the tests.
#
# usage: tools/deb-fresh-root.sh [--keep] [PACKAGE.deb] [ROOT]
#   PACKAGE.deb  default: made now with cpack from build/
#   ROOT         default: a new folder under /tmp, removed at the end
#                unless --keep is given
# MIRROR overrides the Debian mirror (default http://deb.debian.org/debian).
set -euo pipefail
cd "$(dirname "$0")/.."
keep=0
[ "${1:-}" = "--keep" ] && { keep=1; shift; }
deb=${1:-}
root=${2:-}
scratch=$(mktemp -d /tmp/deb-fresh-root.XXXXXX)
[ -n "$root" ] || root=$scratch/root
. tools/fresh-root.sh
if [ -z "$deb" ]; then
  say "building the package with cpack"
  cpack --config build/CPackConfig.cmake -G DEB -B "$scratch/package" > "$scratch/cpack.log"
  deb=$(ls "$scratch"/package/*.deb)
fi
deb=$(realpath "$deb")
make_root

say "apt installs $(basename "$deb") and lsdvd"
cp "$deb" "$root/tmp/dvdstudio.deb"
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends /tmp/dvdstudio.deb lsdvd > "$scratch/apt.log" 2>&1 ||
  { tail -30 "$scratch/apt.log" >&2; exit 1; }
echo "installed: $(in_root dpkg-query -W -f='${Package} ${Version}, Installed-Size ${Installed-Size} KiB' dvdstudio)"
echo "packages in the root: $(in_root dpkg-query -W -f='.\n' | wc -l)"

# The clip is made outside: ffmpeg is no dependency of the package.
ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=640x360:rate=25" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 6 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$root/tmp/clip.mp4"
mkdir -p "$root/tmp/user/runtime"
chmod 0700 "$root/tmp/user/runtime"

say "dvdstudio-headless in the root"
in_root env HOME=/tmp/user XDG_RUNTIME_DIR=/tmp/user/runtime QT_QPA_PLATFORM=offscreen VINDEL_AUDIO=null \
  /usr/lib/dvdstudio/dvdstudio-headless /tmp/out /tmp/clip.mp4 --label "FRESH ROOT" | tee "$scratch/headless.out"
video_ts=$(sed -n 's/^VIDEO_TS: //p' "$scratch/headless.out" | head -n 1)
[ -n "$video_ts" ] || { echo "no VIDEO_TS made" >&2; exit 1; }

say "lsdvd in the root"
in_root lsdvd "$video_ts" | tee "$scratch/lsdvd.out"
grep -q "^Title: 01" "$scratch/lsdvd.out" || { echo "lsdvd lists no title" >&2; exit 1; }
say "dvdstudio --help and --version in the root, without a display"
in_root /usr/bin/dvdstudio --help | head -n 1
in_root /usr/bin/dvdstudio --version

say "apt purges the package"
in_root dpkg-query -L dvdstudio > "$scratch/files"
in_root apt-get purge -y -qq dvdstudio > "$scratch/purge.log" 2>&1 || { tail -30 "$scratch/purge.log" >&2; exit 1; }
# What stays is only a folder another package owns too (/usr/share/doc, ...).
left=()
while read -r path; do
  [ -e "$root$path" ] || [ -L "$root$path" ] || continue
  if [ -d "$root$path" ] && [ ! -L "$root$path" ] && in_root dpkg-query -S "$path" > /dev/null 2>&1; then continue; fi
  left+=("$path")
done < "$scratch/files"
[ ${#left[@]} = 0 ] || { echo "left after the purge: ${left[*]}" >&2; exit 1; }
ls "$root"/var/lib/dpkg/info/dvdstudio.* 2> /dev/null && { echo "dpkg still knows dvdstudio" >&2; exit 1; }
echo "nothing of the package is left ($(wc -l < "$scratch/files") paths checked)"
say "PASS: the package installs into a fresh Debian 12 root, its headless road makes a DVD there, and a purge leaves nothing of it"
