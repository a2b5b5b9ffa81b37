#!/usr/bin/env bash
# Builds the Debian package from the build and checks what dpkg-deb says of
# it: the runtime packages dpkg-shlibdeps found from the binaries and those
# named by hand among its dependencies, the command and the program folder
# among its files, and no test.
#
# usage: install_deb.sh BUILD_DIR
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

build=$(realpath "$1")
base=${TMPDIR:-/tmp}
case "$(realpath "$base")/" in "$build"/*) base=/tmp ;; esac
work=$(mktemp -d "$base/install-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$work"/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

info=$(dpkg-deb --info "$deb")
echo "$info"
depends=$(sed -n 's/^ Depends: //p' <<< "$info")
[ -n "$depends" ] || fail "the package lists no dependencies"
# Libraries (found by dpkg-shlibdeps from the binaries) and the packages
# loaded without a link (named by hand).
names=$(sed -e 's/ ([^)]*)//g' -e 's/ | /\n/g' -e 's/, /\n/g' <<< "$depends")
for p in libqt5widgets5 libqt5multimedia5 libavcodec59 libavformat59 libswscale6 libswresample4 libdvdread8 \
         libtinyxml2.6.2v5 libpulse0 libc6 libstdc++6 \
         dvdauthor fonts-liberation libvorbisfile3 libqt5svg5 qt5-image-formats-plugins; do
  grep -qxF "$p" <<< "$names" || fail "Depends lacks $p: $depends"
done

contents=$(dpkg-deb --contents "$deb")
grep -qF "./usr/bin/dvdstudio -> ../lib/dvdstudio/dvdstudio" <<< "$contents" || fail "no dvdstudio command"
for f in dvdstudio dvdstudio-headless libMastrel.so skin.rcc settings.dat StandardTemplates/; do
  grep -qE "\./usr/lib/dvdstudio/$f" <<< "$contents" || fail "no usr/lib/dvdstudio/$f in the package"
done
grep -qE "\./usr/share/applications/dvdstudio.desktop$" <<< "$contents" || fail "no desktop entry"
if grep -E "_test|-bench|settings-dat-tool|runner-demo|startup-" <<< "$contents"; then
  fail "the package holds tests, benches or build tools (above)"
fi
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
echo "PASS"
