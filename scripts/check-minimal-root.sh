#!/usr/bin/env bash
# Installs the two Debian packages (scripts/package.sh) on a minimal Debian 12 root, as a
# station's small board has it, and runs them there: the CLI must pull in no Qt, both programs
# must run, and purging them must take away the udev rule and the programs.
# Usage: sudo scripts/check-minimal-root.sh [BUILD_DIR]   (default: build-package/)
# The root (debootstrap --variant=minbase) and the packages apt fetches are kept under
# ${XDG_CACHE_HOME:-~/.cache}/zyvora-minimal-root/, so only the first run downloads the root;
# remove that folder to start from a new one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
suite=bookworm
me=check-minimal-root

if [ "$(id -u)" -ne 0 ]; then
  echo "$me: needs root, for chroot and its mounts: run it as root or with sudo" >&2
  exit 2
fi
for tool in debootstrap chroot mount umount zstd; do
  command -v "$tool" >/dev/null || { echo "$me: needs $tool (apt-get install debootstrap zstd)" >&2; exit 2; }
done

started=$SECONDS
debs="$(bash "$root/scripts/package.sh" "$@")"
cli_deb="$(grep '/zyvora-cli_[^/]*\.deb$' <<<"$debs")" || true
gui_deb="$(grep '/zyvora-configurator_[^/]*\.deb$' <<<"$debs")" || true
if [ -z "$cli_deb" ] || [ -z "$gui_deb" ]; then
  echo "$me: scripts/package.sh made no zyvora-cli and zyvora-configurator package: $debs" >&2
  exit 1
fi
built=$SECONDS
echo "packages: $cli_deb $gui_deb (built in $((built - started)) s)"

arch="$(dpkg --print-architecture)"
# The root gets this machine's Debian sources for the suite (main, updates, security), so it
# installs what this machine would; without them, Debian's own mirror.
sources="$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 'Origin: Debian' 2>/dev/null |
  awk -v s="$suite" '$2 == s || index($2, s "-") == 1 { print "deb " $1 " " $2 " main" }' | sort -u)"
[ -n "$sources" ] || sources="deb http://deb.debian.org/debian/ $suite main"
mirror="$(awk -v s="$suite" '$3 == s { print $2; exit }' <<<"$sources")"
mirror="${mirror:-http://deb.debian.org/debian/}"

cache="${XDG_CACHE_HOME:-$HOME/.cache}/zyvora-minimal-root"
# A change of sources makes another root, not a stale one.
key="$(printf '%s\n' "$sources" | sha256sum | cut -c1-12)"
tarball="$cache/$suite-minbase-$arch-$key.tar.zst"
archives="$cache/apt-archives-$arch"

work="$(mktemp -d /var/tmp/$me.XXXXXX)"
chroot_dir="$work/root"
# Unmounts what this script mounted, innermost first, and removes the root only when nothing is
# mounted in it any more, so a mount left behind never has its contents deleted.
cleanup() {
  local status=$? m left
  rm -f "$tarball.part.$$"
  for m in "$chroot_dir/dev/pts" "$chroot_dir/sys" "$chroot_dir/proc"; do
    if mountpoint -q "$m" 2>/dev/null; then
      umount "$m" 2>/dev/null || umount -l "$m" || true
    fi
  done
  left="$(awk -v w="$work/" 'index($5, w) == 1 { print $5 }' /proc/self/mountinfo)"
  if [ -n "$left" ]; then
    echo "$me: left $work in place: still mounted: $left" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

failed=0
check() {
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
die() { echo "FAILED: $*"; exit 1; }
# A command in the root, with a clean environment as a login there would have.
in_root() {
  chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
# The same with apt's and dpkg's long output kept aside, and shown only when the command fails.
quietly() {
  in_root "$@" >"$work/out.log" 2>&1 || { tail -n 30 "$work/out.log"; return 1; }
}
installed() { in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
new_names() { comm -13 <(printf '%s\n' "$1") <(printf '%s\n' "$2") | grep -v '^$' || true; }
# How many packages, and how many MB (10^6 bytes, as apt counts them) they take installed.
footprint() {
  local kib=0
  # shellcheck disable=SC2086
  [ -z "$1" ] || kib="$(in_root dpkg-query -W -f='${Installed-Size}\n' $1 | awk '{ s += $1 } END { print s + 0 }')"
  echo "$(grep -c . <<<"$1" || true) packages, $(awk -v k="$kib" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }') MB"
}
# What apt would install without the Recommends, from its own forecast.
lean_forecast() {
  in_root apt-get install --no-install-recommends --assume-no "$1" 2>/dev/null |
    sed -n -e 's/^.* \([0-9][0-9]*\) newly installed.*$/\1 packages/p' \
      -e 's/^After this operation, \(.*\) of additional disk space.*$/\1/p' | paste -sd, | sed 's/,/, /'
}

mkdir -p "$cache" "$archives" "$chroot_dir"
if [ -f "$tarball" ]; then
  tar --numeric-owner -C "$chroot_dir" -I zstd -xf "$tarball" || die "unpacking the cached root $tarball"
  how="from the cache"
else
  echo "$me: making a minimal $suite root from $mirror (once; later runs take it from $cache)"
  debootstrap --variant=minbase --arch="$arch" "$suite" "$chroot_dir" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log"; die "debootstrap --variant=minbase $suite"; }
  printf '%s\n' "$sources" >"$chroot_dir/etc/apt/sources.list"
  how="new"
fi
# Services are not started in a chroot, as on any build root.
printf '#!/bin/sh\nexit 101\n' >"$chroot_dir/usr/sbin/policy-rc.d"
chmod 755 "$chroot_dir/usr/sbin/policy-rc.d"
# A root thrown away after the run needs no fsync after every file dpkg writes.
echo force-unsafe-io >"$chroot_dir/etc/dpkg/dpkg.cfg.d/unsafe-io"
cp -L /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
mount -t proc proc "$chroot_dir/proc"
mount -t sysfs sysfs "$chroot_dir/sys"
mount --bind /dev/pts "$chroot_dir/dev/pts"
find "$archives" -maxdepth 1 -name '*.deb' -exec cp -t "$chroot_dir/var/cache/apt/archives/" {} +
# The root is brought up to date first, so that what the packages add is theirs alone.
quietly apt-get update || die "apt-get update in the root"
quietly apt-get dist-upgrade -y || die "apt-get dist-upgrade in the root"
if [ "$how" = new ]; then
  quietly apt-get clean
  umount "$chroot_dir/dev/pts" "$chroot_dir/sys" "$chroot_dir/proc"
  tar --numeric-owner -C "$chroot_dir" -I 'zstd -T0 -3' -cf "$tarball.part.$$" . || die "saving the root to $tarball"
  mv "$tarball.part.$$" "$tarball"
  mount -t proc proc "$chroot_dir/proc"
  mount -t sysfs sysfs "$chroot_dir/sys"
  mount --bind /dev/pts "$chroot_dir/dev/pts"
fi
ready=$SECONDS
echo "root: minimal $suite ($how) ready in $((ready - built)) s"

base="$(installed)"
echo "minimal root: $(footprint "$base")"
cp "$cli_deb" "$gui_deb" "$chroot_dir/tmp/"
cli_name="$(basename "$cli_deb")"
gui_name="$(basename "$gui_deb")"

echo "zyvora-cli without Recommends would add: $(lean_forecast "/tmp/$cli_name")"
check "apt-get installs $cli_name" quietly apt-get install -y "/tmp/$cli_name"
with_cli="$(installed)"
cli_added="$(new_names "$base" "$with_cli")"
echo "zyvora-cli added: $(footprint "$cli_added"): $(paste -sd' ' <<<"$cli_added")"
check "no package named like Qt is installed with zyvora-cli" bash -c '! grep -i qt <<<"$1"' _ "$with_cli"
check "zyvora-cli --version runs" in_root zyvora-cli --version
check "zyvora-cli defaults writes a settings file" in_root zyvora-cli -q defaults /tmp/x.cfg
check "zyvora-cli check accepts it" in_root zyvora-cli -q check /tmp/x.cfg
check "zyvora-cli --device sim info runs" in_root zyvora-cli --device sim info
check "the udev rule is installed" test -f "$chroot_dir/usr/lib/udev/rules.d/50-zyvora-plus.rules"

echo "zyvora-configurator without Recommends would add: $(lean_forecast "/tmp/$gui_name")"
check "apt-get installs $gui_name" quietly apt-get install -y "/tmp/$gui_name"
with_gui="$(installed)"
echo "zyvora-configurator added: $(footprint "$(new_names "$with_cli" "$with_gui")")"
mkdir -m 700 "$chroot_dir/tmp/runtime"
check "zyvora-configurator --version runs" in_root QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime \
  zyvora-configurator --version

# What apt fetched stays for the next run.
find "$chroot_dir/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n -t "$archives/" {} + || true

check "apt-get purges both" quietly apt-get purge -y zyvora-configurator zyvora-cli
for f in /usr/bin/zyvora-cli /usr/bin/zyvora-configurator /usr/lib/udev/rules.d/50-zyvora-plus.rules \
  /usr/share/applications/zyvora-configurator.desktop; do
  check "$f is gone" test ! -e "$chroot_dir$f"
done
unknown() { ! in_root dpkg-query -W zyvora-cli zyvora-configurator >/dev/null 2>&1; }
check "dpkg knows neither package any more" unknown
# The root's own packages recommend some of what the CLI pulled in (apt recommends ca-certificates),
# which apt would otherwise keep; none of it was there before.
check "apt-get autoremove --purge takes what they pulled in" quietly apt-get autoremove --purge -y \
  -o APT::AutoRemove::RecommendsImportant=false -o APT::AutoRemove::SuggestsImportant=false
as_before() {
  local now; now="$(installed)"
  [ "$now" = "$base" ] || { diff <(printf '%s\n' "$base") <(printf '%s\n' "$now") | grep '^[<>]'; return 1; }
}
check "the root holds the packages it held before" as_before

echo "time: $((SECONDS - started)) s in all (packages $((built - started)) s, root $((ready - built)) s $how, checks $((SECONDS - ready)) s)"
[ "$failed" -eq 0 ] && echo "$me: all passed" || { echo "$me: failures above"; exit 1; }
