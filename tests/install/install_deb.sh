#!/usr/bin/env bash
# Builds the Debian package from the build and checks it as Debian would:
# lintian finds no error and no warning; the runtime packages dpkg-shlibdeps
# found from the binaries and those named by hand are among its
# dependencies; the command, the program folder, the manual page, the
# copyright file and the changelog are among its files, and no test; no
# maintainer script calls ldconfig. Then dpkg installs it into an empty
# root and purges it again, and nothing of it is left there.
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
         dvdauthor fonts-liberation fonts-noto-cjk libvorbisfile3 libqt5svg5 qt5-image-formats-plugins; do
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
for f in share/man/man1/dvdstudio.1.gz share/doc/dvdstudio/copyright share/doc/dvdstudio/changelog.gz; do
  grep -qE "\./usr/$f$" <<< "$contents" || fail "no usr/$f in the package"
done
grep -qF "./usr/lib/dvdstudio/dvdauthor -> ../../bin/dvdauthor" <<< "$contents" || fail "dvdauthor is not a relative link"
grep -q "^ Homepage: " <<< "$info" || fail "no Homepage field"
mkdir "$work/control"
dpkg-deb --control "$deb" "$work/control"
if grep -rl ldconfig "$work/control"; then fail "a maintainer script above calls ldconfig"; fi

# lintian: no error, no warning; the informational lines are shown.
command -v lintian > /dev/null || fail "lintian is not installed (tools/install-deps.sh)"
lintian --info --display-info --show-overrides "$deb" > "$work/lintian.out" 2>&1 || true
echo "lintian:"
cat "$work/lintian.out"
if grep -E "^(E|W): " "$work/lintian.out"; then fail "lintian reports the errors or warnings above"; fi

# Installed into an empty root (its dependencies are not there: only its own
# files are wanted) and purged: dpkg removes every file and folder of it.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
in_root() { dpkg --root="$root" --force-not-root --force-depends --log=/dev/null "$@"; }
in_root --install "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --install"; }
[ -x "$root/usr/lib/dvdstudio/dvdstudio" ] || fail "dpkg installed no program"
in_root --purge dvdstudio > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge"; }
left=$(cd "$root" && find . -mindepth 1 -not -path "./var/lib/dpkg*" -not -path ./var/lib -not -path ./var)
[ -z "$left" ] || fail "left after the purge: $left"
echo "dpkg installed and purged the package: nothing of it is left"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
echo "PASS"
