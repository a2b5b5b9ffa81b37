#!/usr/bin/env bash
# Runs the README's test command (tools/test-all.sh, as CI runs it) in a
# fresh minimal Debian 12 root made with debootstrap: a clone of this
# checkout's commit with the shared folder beside it, as root, with nothing
# installed but what the command installs itself. Prints how many packages
# it installed, how long it took and the test summary.
# Needs root, debootstrap, the network and about 40 minutes on 8 cores;
# not part of the tests.
#
# usage: tools/fresh-root-tests.sh [--keep] [--tests REGEX] [--ccache DIR] [COMMIT] [ROOT]
#   --tests REGEX  run only the tests whose names match (ctest -R); the
#                  install and the whole build are as without it
#   --ccache DIR   compile through this compiler cache (the host's, so that
#                  a build it has seen takes minutes); the packages are still
#                  only what the command installs
#   COMMIT  default: HEAD
#   ROOT    default: a new folder under /tmp, removed at the end unless
#           --keep is given
# MIRROR overrides the Debian mirror (default http://deb.debian.org/debian).
set -euo pipefail
cd "$(dirname "$0")/.."
keep=0 tests=() cache=
while [ $# -gt 0 ]; do
  case $1 in
    --keep) keep=1; shift ;;
    --tests) [ $# -ge 2 ] || { echo "--tests needs a pattern" >&2; exit 2; }; tests=(-R "$2"); shift 2 ;;
    --ccache) [ $# -ge 2 ] || { echo "--ccache needs a folder" >&2; exit 2; }; cache=$(realpath "$2"); shift 2 ;;
    -*) echo "fresh-root-tests.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
commit=$(git rev-parse "${1:-HEAD}")
root=${2:-}
scratch=$(mktemp -d /tmp/fresh-root-tests.XXXXXX)
[ -n "$root" ] || root=$scratch/root
. tools/fresh-root.sh
make_root

say "a clone of ${commit:0:12} in /work/main"
mkdir -p "$root/work"
git clone -q --no-hardlinks "$PWD" "$root/work/main"
git -C "$root/work/main" checkout -q "$commit"
[ -d ../shared ] && cp -r ../shared "$root/work/shared"
before=$(in_root dpkg-query -W -f='.\n' | wc -l)
if [ -n "$cache" ]; then
  mkdir -p "$root/root/.cache/ccache"
  mount --bind "$cache" "$root/root/.cache/ccache"
  mounted+=("$root/root/.cache/ccache")
  # The host's size limit: the root's default would cut the shared cache down.
  mkdir -p "$root/root/.config/ccache"
  echo "max_size = $(ccache -k max_size)" > "$root/root/.config/ccache/ccache.conf"
fi

say "CI=true bash tools/test-all.sh ${tests[*]} in the root (log: $scratch/test-all.log)"
start=$(date +%s)
set +e
in_root env CI=true bash -c 'cd /work/main && bash tools/test-all.sh "$@"' _ "${tests[@]}" > "$scratch/test-all.log" 2>&1
status=$?
set -e
elapsed=$(($(date +%s) - start))
after=$(in_root dpkg-query -W -f='.\n' | wc -l)
echo "packages: $before in the fresh root, $after after the command ($((after - before)) installed)"
echo "time: $((elapsed / 60)) min $((elapsed % 60)) s, exit $status"
grep -E "tests passed|tests failed|^[[:space:]]+[0-9]+ - " "$scratch/test-all.log" || tail -30 "$scratch/test-all.log"
if [ "$status" != 0 ]; then
  cp "$scratch/test-all.log" /tmp/fresh-root-tests.log
  echo "FAIL: the test command failed in the fresh root (log kept in /tmp/fresh-root-tests.log)" >&2
  exit 1
fi
say "PASS: the README's test command passes in a fresh minimal Debian 12 root"
