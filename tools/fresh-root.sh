# Sourced by the scripts that try the project on a fresh Debian 12 root:
# makes a minimal (minbase) bookworm root with debootstrap, binds /proc,
# /sys and /dev into it, and gives `in_root` to run a command there with a
# clean environment. Needs root, debootstrap and the Debian mirror.
#
# Before sourcing: `scratch` (a folder for logs), `root` (the root's folder),
# `keep` (1 keeps the root at the end). MIRROR overrides the Debian mirror.
mirror=${MIRROR:-http://deb.debian.org/debian}

say() { echo "== $*"; }
command -v debootstrap > /dev/null || {
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
}

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  # --one-file-system: never into a bind mount that failed to go.
  if [ "$keep" = 1 ]; then echo "root kept in $root"; else rm -rf --one-file-system "$scratch" "$root"; fi
}
trap cleanup EXIT

make_root() {
  mkdir -p "$root"
  root=$(realpath "$root")
  say "debootstrap bookworm into $root from $mirror"
  if ! debootstrap --variant=minbase bookworm "$root" "$mirror" > "$scratch/debootstrap.log" 2>&1; then
    tail -20 "$scratch/debootstrap.log" >&2
    echo "debootstrap failed (is $mirror reachable?)" >&2
    exit 1
  fi
  for fs in proc sys dev; do
    mount --rbind "/$fs" "$root/$fs"
    mount --make-rslave "$root/$fs"
    mounted+=("$root/$fs")
  done
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }
