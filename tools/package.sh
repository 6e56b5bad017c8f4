#!/bin/sh
# Builds the Debian package from a configured and built tree (default:
# build/) and checks it: its control data and file list, its manual page,
# copyright file and changelog, that lintian reports no error and no
# warning, and that the binary unpacked from it into a scratch root converts
# the example nets exactly as the binary of the build tree does.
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
version="$("$built" --version | sed -n 1p)"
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
doc=./usr/share/doc/nek2travix
for file in ./usr/bin/nek2travix ./usr/share/man/man1/nek2travix.1.gz \
  $doc/copyright $doc/changelog.gz $doc/README $doc/examples/minimal.nek \
  ./usr/share/lintian/overrides/nek2travix; do
  grep -q " $file\$" "$scratch/contents" || fail "$file is not in the package"
done
misplaced="$(awk '/^[^d]/ { print $NF }' "$scratch/contents" | grep -Ev \
  '^\./usr/(bin/nek2travix|share/man/man1/nek2travix\.1\.gz|share/lintian/overrides/nek2travix|share/doc/nek2travix/.+)$' ||
  true)"
[ -z "$misplaced" ] || fail "files in the wrong place: $misplaced"

lintian --display-info --show-overrides --fail-on none "$package" >"$scratch/lintian" 2>&1 ||
  fail "lintian could not check the package: $(cat "$scratch/lintian")"
cat "$scratch/lintian"
if grep -Eq '^[EW]: ' "$scratch/lintian"; then fail "lintian reports errors or warnings"; fi

root="$scratch/root"
dpkg -x "$package" "$root"
warnings="$(zcat "$root/usr/share/man/man1/nek2travix.1.gz" | groff -ww -z -man 2>&1)"
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
changelog_version="$(zcat "$root/$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)"
[ "nek2travix $changelog_version" = "$version" ] ||
  fail "the changelog's latest entry is $changelog_version, not the package's version"
# The copyright file carries the terms of LICENSE word for word.
sed -n '/^License: Expat$/,$p' "$root/$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' \
  >"$scratch/terms"
sed -n '/^Permission is hereby granted/,$p' LICENSE | cmp -s - "$scratch/terms" ||
  fail "the copyright file does not hold the terms of LICENSE"
installed="$root/usr/bin/nek2travix"
[ "$("$installed" --version | sed -n 1p)" = "$version" ] || fail "installed binary is not $version"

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
