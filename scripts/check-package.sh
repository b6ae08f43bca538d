#!/usr/bin/env bash
# Builds the two Debian packages (scripts/package.sh) and checks them: lintian finds no errors,
# their control data names what they need (and the CLI's, nothing of Qt, however deep), a second
# pack and a second build from nothing are byte-identical, and the programs unpacked from them run.
# With --arch arm64 it checks the cross-built CLI package alone, and runs its program under qemu.
# Usage: scripts/check-package.sh [--arch arm64] [BUILD_DIR]   (default: build-package/, build-package-arm64/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
arch=""
if [ "${1:-}" = "--arch" ]; then
  arch="${2:?--arch needs an architecture: arm64}"
  shift 2
fi
# How the unpacked CLI runs: here, or under the emulator on the arm64 libraries. The repack's
# dependency list is that architecture's, as package.sh's was.
run_cli=()
if [ "$arch" = "arm64" ]; then
  run_cli=(qemu-aarch64-static -L /)
  export DEB_HOST_ARCH="$arch"
fi
# The repack below must stamp what package.sh stamps.
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"
export SOURCE_DATE_EPOCH
debs="$(bash "$root/scripts/package.sh" ${arch:+--arch "$arch"} "$@")"
cli_deb="$(grep '/zyvora-cli_[^/]*\.deb$' <<<"$debs")"
gui_deb="$(grep '/zyvora-configurator_[^/]*\.deb$' <<<"$debs" || true)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
check() {
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}

debs=("$cli_deb")
[ -n "$arch" ] || debs+=("$gui_deb")
echo "packages: ${debs[*]}"
# Warnings are listed for the reader; only errors fail.
check "lintian reports no errors" lintian --fail-on error --tag-display-limit 0 "${debs[@]}"

cli_depends="$(dpkg-deb -f "$cli_deb" Depends)"
echo "zyvora-cli Depends: $cli_depends"
for lib in libhidapi-hidraw0 libcurl4; do
  check "zyvora-cli depends on $lib" grep -q "$lib" <<<"$cli_depends"
done
if [ -n "$arch" ]; then
  check "zyvora-cli is built for $arch" test "$(dpkg-deb -f "$cli_deb" Architecture)" = "$arch"
else
  gui_depends="$(dpkg-deb -f "$gui_deb" Depends)"
  echo "zyvora-configurator Depends: $gui_depends"
  for lib in libqt6widgets6 qt6-qpa-plugins "zyvora-cli (= "; do
    check "zyvora-configurator depends on $lib" grep -qF "$lib" <<<"$gui_depends"
  done
fi
# Every package the CLI's dependencies pull in, recursively, by name (those of the package's
# architecture: a name alone means the build machine's).
closure() {
  local names
  names="$(sed -e 's/([^)]*)//g' -e 's/|/,/g' <<<"$cli_depends" | tr ',' '\n' | sed 's/ //g' | grep -v '^$' |
           sed "s/\$/${arch:+:$arch}/")"
  # shellcheck disable=SC2086
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances $names | grep -v '^ ' | sort -u
}
check "zyvora-cli pulls in no Qt" bash -c '! grep -i "qt" <<<"$1"' _ "$(closure)"
echo "zyvora-cli pulls in $(closure | wc -l) packages"
check "zyvora-cli's postinst reloads udev rules" bash -c \
  'dpkg-deb --ctrl-tarfile "$1" | tar -xO ./postinst | grep -q "udevadm control --reload-rules"' _ "$cli_deb"
check "the udev rule is in zyvora-cli" bash -c 'dpkg-deb -c "$1" | grep -q "/usr/lib/udev/rules.d/50-zyvora-plus.rules"' \
  _ "$cli_deb"

# A second pack a second later holds the same bytes.
sleep 1
(cd "$(dirname "$cli_deb")" && cpack -G DEB -B "$work/again" >/dev/null)
for deb in "${debs[@]}"; do
  check "a second pack of $(basename "$deb") is byte-identical" cmp "$deb" "$work/again/$(basename "$deb")"
done
# And so does a whole second build, from nothing, in a folder beside the first (the native one:
# the cross build would run its tests under the emulator again).
if [ -z "$arch" ]; then
  again="$(dirname "$cli_deb")-again"
  rm -rf "$again"
  rebuilt="$(bash "$root/scripts/package.sh" "$again")"
  for deb in "${debs[@]}"; do
    check "a second build of $(basename "$deb") in another folder is byte-identical" \
      cmp "$deb" "$(grep "/$(basename "$deb")\$" <<<"$rebuilt")"
  done
  rm -rf "$again"
fi

dpkg-deb -x "$cli_deb" "$work/cli"
cli="$work/cli/usr/bin/zyvora-cli"
check "the unpacked zyvora-cli writes the defaults" "${run_cli[@]}" "$cli" -q defaults "$work/x.cfg"
check "the defaults file is a settings file" "${run_cli[@]}" "$cli" -q check "$work/x.cfg"
if [ -z "$arch" ]; then
  dpkg-deb -x "$gui_deb" "$work/gui"
  check "the unpacked zyvora-configurator starts" env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    "$work/gui/usr/bin/zyvora-configurator" --version
fi

[ "$failed" -eq 0 ] && echo "check-package: all passed" || { echo "check-package: failures above"; exit 1; }
