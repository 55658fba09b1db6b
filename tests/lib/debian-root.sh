# Clean Debian 12 roots for the tests that need one (tests/package/build-root,
# tests/vm/build-root); sourced by them. Both start from one debootstrap --variant=minbase of
# bookworm from the mirror of the machine's apt sources, made once and cached, and add their own
# packages with apt in a copy of it; the package files fetched for any of them are kept beside
# that base, so a file both roots need is fetched once.
#
# QUILLON_ROOT_CACHE (default /var/cache/quillon-base) holds the base and the package files.
# Functions return 3 when the mirror or debootstrap is unusable (the callers then skip loudly),
# 1 on any other failure. Needs root (debootstrap, chroot, mounts).

debian_root_lib=${BASH_SOURCE[0]}
debian_root_cache=${QUILLON_ROOT_CACHE:-/var/cache/quillon-base}
# The base changes with this file; the roots made from it include its key in theirs.
debian_base_key=$(sha256sum <"$debian_root_lib" | cut -c1-16)

# The mirror the machine's apt already uses for bookworm; none is written into the repository.
debian_mirror() {
  local mirror
  mirror=$(
    { cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } |
      awk '/^URIs:/ {u=$2} /^Suites:/ && / bookworm( |$)/ && u ~ /debian\/?$/ {print u; exit}'
  )
  if [ -z "$mirror" ]; then
    mirror=$(awk '$1=="deb" && $3=="bookworm" {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  fi
  if [ -z "$mirror" ]; then
    echo "build-root: no bookworm mirror in the apt sources" >&2
    return 3
  fi
  echo "$mirror"
}

# debian_root_unmount DIR: undoes every mount under DIR (left by a build that was killed), so
# that removing DIR cannot reach into the shared package files or /proc.
debian_root_unmount() {
  local dir
  dir=$(readlink -f "$1" 2>/dev/null) || return 0
  awk -v d="$dir/" 'index($2, d) == 1 {print $2}' /proc/mounts | sort -r |
    while read -r m; do umount -l "$m" 2>/dev/null || true; done
}

# Prints the path of the cached minbase root, making it first when it is missing.
debian_base_root() {
  local base=$debian_root_cache/base-$debian_base_key mirror tmp log old
  if [ -f "$base/.complete" ]; then
    echo "$base"
    return 0
  fi
  mirror=$(debian_mirror) || return 3
  command -v debootstrap >/dev/null || { echo "build-root: debootstrap is not installed" >&2; return 3; }
  mkdir -p "$debian_root_cache" || return 1
  (
    exec 9>"$debian_root_cache/lock"
    flock -w 1200 9 || { echo "build-root: another build holds $debian_root_cache/lock" >&2; exit 3; }
    [ -f "$base/.complete" ] && exit 0
    # A new base starts a new set of package files: those of an older base are left behind.
    for old in "$debian_root_cache"/base-* "$debian_root_cache"/.building-* "$debian_root_cache"/build-*.log; do
      [ -e "$old" ] || continue
      debian_root_unmount "$old"
      rm -rf "$old"
    done
    rm -rf "$debian_root_cache/debs"
    mkdir -p "$debian_root_cache/debs/partial" || exit 1
    tmp=$debian_root_cache/.building-$debian_base_key
    log=$debian_root_cache/build-$debian_base_key.log
    rm -rf "$tmp"
    echo "build-root: debootstrap of bookworm from $mirror into $tmp (log: $log)" >&2
    if ! timeout 1200 debootstrap --variant=minbase --cache-dir="$debian_root_cache/debs" \
         bookworm "$tmp" "$mirror" >"$log" 2>&1; then
      echo "build-root: debootstrap failed; the end of $log:" >&2
      tail -n 15 "$log" >&2
      rm -rf "$tmp"
      exit 3
    fi
    # What the bare minbase holds, so that what a set of packages pulls into a clean system
    # can be counted in a root made from it (tests/package/count-deps).
    cp "$tmp/var/lib/dpkg/status" "$tmp/var/lib/quillon-minbase-status" || exit 1
    printf 'deb %s bookworm main\ndeb %s bookworm-updates main\n' "$mirror" "$mirror" >"$tmp/etc/apt/sources.list" || exit 1
    rm -f "$tmp"/var/cache/apt/archives/*.deb
    touch "$tmp/.complete" && mv "$tmp" "$base" || exit 1
  ) || return $?
  echo "$base"
}

# debian_root_begin DEST: a copy of the base at DEST (made anew) to add packages to. Prints
# nothing; returns 3 or 1 as debian_base_root does.
debian_root_begin() {
  local dest=$1 base
  base=$(debian_base_root) || return $?
  debian_root_unmount "$dest"
  rm -rf "$dest"
  mkdir -p "$dest" || return 1
  (
    # Shared: a base being replaced (another checkout's) is not copied half-removed.
    exec 9>"$debian_root_cache/lock"
    flock -s -w 1200 9 || { echo "build-root: another build holds $debian_root_cache/lock" >&2; exit 3; }
    [ -f "$base/.complete" ] || { echo "build-root: $base was replaced meanwhile" >&2; exit 1; }
    cp -a --reflink=auto "$base/." "$dest/" || exit 1
  ) || return $?
  rm -f "$dest/.complete"
  cp /etc/resolv.conf "$dest/etc/resolv.conf" 2>/dev/null || true
}

# debian_root_run ROOT COMMAND...: runs COMMAND in ROOT with a clean environment.
debian_root_run() {
  local root=$1
  shift
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"
}

# debian_root_install ROOT LOG PACKAGE...: installs the packages (without recommends) into ROOT
# with apt, through the shared package files; no service starts inside the root.
debian_root_install() {
  local root=$1 log=$2
  shift 2
  (
    # Exclusive: one apt at a time uses the shared package files, and the base (which starts
    # them anew) is not replaced meanwhile.
    exec 9>"$debian_root_cache/lock"
    flock -w 1200 9 || { echo "build-root: another build holds $debian_root_cache/lock" >&2; exit 3; }
    mkdir -p "$debian_root_cache/debs/partial" || exit 1
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d" && chmod 755 "$root/usr/sbin/policy-rc.d" || exit 1
    mount -t proc proc "$root/proc" || exit 1
    if ! mount --bind "$debian_root_cache/debs" "$root/var/cache/apt/archives"; then
      umount "$root/proc"
      exit 1
    fi
    status=0
    if ! debian_root_run "$root" apt-get update >>"$log" 2>&1; then
      status=3
    elif ! debian_root_run "$root" apt-get install -y -q --no-install-recommends "$@" >>"$log" 2>&1; then
      # A package file that cannot be fetched is the mirror's fault; anything else (a package
      # that does not exist, a broken maintainer script) is a fault to fix.
      if grep -q '^E: Failed to fetch' "$log"; then status=3; else status=1; fi
    fi
    umount "$root/var/cache/apt/archives"
    umount "$root/proc"
    rm -f "$root/usr/sbin/policy-rc.d"
    if [ $status -ne 0 ]; then
      echo "build-root: apt in the new root failed; the end of $log:" >&2
      tail -n 15 "$log" >&2
    fi
    exit $status
  )
}

# debian_root_finish TMP ROOT: marks the root at TMP complete, moves it to ROOT and removes
# what else is in its cache folder (roots of older package lists or scripts, builds that were
# cut short, their logs). The caller holds the folder's lock.
debian_root_finish() {
  local tmp=$1 root=$2 cache old
  cache=$(dirname "$root")
  touch "$tmp/.complete" && mv "$tmp" "$root" || return 1
  for old in "$cache"/root-* "$cache"/.building-* "$cache"/build-*.log; do
    case $old in
      "$root" | "$cache/build-${root##*/root-}.log") continue ;;
    esac
    [ -e "$old" ] || continue
    debian_root_unmount "$old"
    rm -rf "$old"
  done
}
