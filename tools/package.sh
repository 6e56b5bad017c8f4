#!/bin/sh
# Builds the Debian package from a configured and built tree (default:
# build/) and checks it: its control data and file list, its manual page,
# and that the binary unpacked from it into a scratch root converts the
# example nets exactly as the binary of the build tree does.
#   sh tools/package.sh [BUILD_DIR]
set -eu

cd "$(dirname "$0")/.."
build="${1:-build}"

fail() {
  echo "package: $*" >&2
  exit 1
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

rm -f "$build"/nek2travix_*.deb
(cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB failed"
}
set -- "$build"/nek2travix_*.deb
[ -f "$1" ] && [ "$#" -eq 1 ] || fail "expected one package in $build, found: $*"
package="$1"
echo "package: built $package"

built="$(cd "$build" && pwd)/nek2travix"
version="$("$built" --version)"
dpkg-deb -I "$package"
dpkg-deb -f "$package" Package | grep -qx nek2travix || fail "wrong package name"
[ "nek2travix $(dpkg-deb -f "$package" Version)" = "$version" ] ||
  fail "package version differs from '$version'"
depends="$(dpkg-deb -f "$package" Depends)"
for runtime in libwxbase3.2-1 libxerces-c3.2 libre2-9; do
  echo "$depends" | grep -Eq "(^|, )$runtime( |,|$)" ||
    fail "Depends does not name $runtime: $depends"
done

dpkg-deb -c "$package" >"$scratch/contents"
cat "$scratch/contents"
for file in ./usr/bin/nek2travix ./usr/share/man/man1/nek2travix.1; do
  grep -q " $file\$" "$scratch/contents" || fail "$file is not in the package"
done

root="$scratch/root"
dpkg -x "$package" "$root"
warnings="$(groff -ww -z -man "$root/usr/share/man/man1/nek2travix.1" 2>&1)"
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
installed="$root/usr/bin/nek2travix"
[ "$("$installed" --version)" = "$version" ] || fail "installed binary is not $version"

for net in examples/minimal.nek examples/workshop.nek; do
  name="$(basename "$net")"
  mkdir -p "$scratch/installed" "$scratch/built"
  cp "$net" "$scratch/installed/$name"
  cp "$net" "$scratch/built/$name"
  line="$(cd "$scratch/installed" && "$installed" "$name")" ||
    fail "the installed binary failed on $net: $line"
  [ "$line" = "'$name' -> '$name.tvnek'" ] || fail "unexpected console line: $line"
  (cd "$scratch/built" && "$built" "$name" >/dev/null) ||
    fail "the built binary failed on $net"
  cmp "$scratch/installed/$name.tvnek" "$scratch/built/$name.tvnek" ||
    fail "the installed binary wrote another document for $net"
  echo "package: installed binary converts $net: $line"
done
echo "package: $package is sound"
