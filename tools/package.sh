#!/bin/sh
# Configures and builds nek2travix for the Debian package in a tree of its
# own (default: build-package/), with the compiler and linker flags that
# dpkg-buildflags gives with every hardening feature on, makes the package
# there and checks it: its control data and file list, its manual page,
# copyright file and changelog, that lintian -I --pedantic shows nothing but
# the package's override, that a plain `cmake --install --strip` installs
# the same files but that override, that the binary unpacked from it into a
# scratch root converts the example nets exactly as the binary of the tree
# does, that its bash completion completes that binary's command lines, and
# that the example of the README it installs works as written.
# NEK2TRAVIX_BUG_REPORT is the address for bug reports that the package
# names as its maintainer's, as do its --help, manual page, copyright file
# and changelog; without it the package is made for the check alone, with
# a stand-in address of the reserved .invalid domain.
# NEK2TRAVIX_WERROR=1 makes every compiler warning an error, as in run.sh.
#   sh tools/package.sh [BUILD_DIR]
set -eu

cd "$(dirname "$0")/.."
build="${1:-build-package}"

fail() {
  echo "package: $*" >&2
  exit 1
}

case "${NEK2TRAVIX_WERROR:-0}" in
  1) werror=ON ;;
  *) werror=OFF ;;
esac
flags() {
  DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"
}
# A tree made here is made without the tests; one made before, such as
# build/, keeps its choice.
set --
[ -f "$build/CMakeCache.txt" ] || set -- -DNEK_TESTS=OFF
address="${NEK2TRAVIX_BUG_REPORT:-package-check@nek2travix.invalid}"
[ -n "${NEK2TRAVIX_BUG_REPORT:-}" ] ||
  echo "package: NEK2TRAVIX_BUG_REPORT is not set; the package names $address, for the check only"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEK_WERROR="$werror" \
  -DNEK2TRAVIX_BUG_REPORT="$address" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@"
cmake --build "$build" -- --quiet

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
[ "$(dpkg-deb -f "$package" Maintainer)" = "nek2travix maintainers <$address>" ] ||
  fail "the package's maintainer is not nek2travix maintainers <$address>"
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
  ./usr/share/lintian/overrides/nek2travix \
  ./usr/share/bash-completion/completions/nek2travix; do
  grep -q " $file\$" "$scratch/contents" || fail "$file is not in the package"
done
misplaced="$(awk '/^[^d]/ { print $NF }' "$scratch/contents" | grep -Ev \
  '^\./usr/(bin/nek2travix|share/man/man1/nek2travix\.1\.gz|share/lintian/overrides/nek2travix|share/bash-completion/completions/nek2travix|share/doc/nek2travix/.+)$' ||
  true)"
[ -z "$misplaced" ] || fail "files in the wrong place: $misplaced"

# Every tag lintian knows, down to the pedantic ones, is either absent or
# overridden; an override that no longer applies is a tag of its own.
lintian --display-info --pedantic --show-overrides --fail-on none "$package" \
  >"$scratch/lintian" 2>"$scratch/lintian.err" ||
  fail "lintian could not check the package: $(cat "$scratch/lintian.err")"
cat "$scratch/lintian"
if grep -Ev '^[ON]: ' "$scratch/lintian"; then fail "lintian shows the tags above"; fi

root="$scratch/root"
dpkg -x "$package" "$root"
warnings="$(zcat "$root/usr/share/man/man1/nek2travix.1.gz" | groff -ww -z -man 2>&1)"
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
changelog_version="$(zcat "$root/$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)"
[ "nek2travix $changelog_version" = "$version" ] ||
  fail "the changelog's latest entry is $changelog_version, not the package's version"
[ "$(zcat "$root/$doc/changelog.gz" | dpkg-parsechangelog -l - -S Maintainer)" = \
  "nek2travix maintainers <$address>" ] || fail "the changelog is not signed with $address"
grep -qx "Upstream-Contact: nek2travix maintainers <$address>" "$root/$doc/copyright" ||
  fail "the copyright file's contact is not $address"
zcat "$root/usr/share/man/man1/nek2travix.1.gz" | grep -qx ".MT $address" ||
  fail "the manual page's REPORTING BUGS does not name $address"
[ "$("$root/usr/bin/nek2travix" --help | tail -n 1)" = "Report bugs to: $address" ] ||
  fail "the installed --help does not end with $address"
# The copyright file carries the terms of LICENSE word for word.
sed -n '/^License: Expat$/,$p' "$root/$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' \
  >"$scratch/terms"
sed -n '/^Permission is hereby granted/,$p' LICENSE | cmp -s - "$scratch/terms" ||
  fail "the copyright file does not hold the terms of LICENSE"
installed="$root/usr/bin/nek2travix"
[ "$("$installed" --version | sed -n 1p)" = "$version" ] || fail "installed binary is not $version"

plain="$scratch/plain"
cmake --install "$build" --prefix "$plain" --strip >/dev/null
(cd "$plain" && find . ! -type d | sort) >"$scratch/plain.files"
(cd "$root/usr" && find . ! -type d ! -path ./share/lintian/overrides/nek2travix | sort) \
  >"$scratch/package.files"
cmp -s "$scratch/plain.files" "$scratch/package.files" ||
  fail "cmake --install puts other files in place than the package, but its override:
$(diff "$scratch/package.files" "$scratch/plain.files")"
cmp "$plain/bin/nek2travix" "$installed" ||
  fail "cmake --install --strip installs another binary than the package's"
echo "package: cmake --install --strip installs the package's files but its override"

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

bash tests/bash_completion_test.sh "$installed" \
  "$root/usr/share/bash-completion/completions/nek2travix" ||
  fail "the installed completion does not complete as it should"
echo "package: the installed completion completes the installed binary's command lines"

# The README's example, run as written with the unpacked root in the place
# of /usr and a scratch directory as the home.
sed -n '/^    cp -r /,/^$/s/^    //p' "$root/$doc/README" | sed "s|/usr/|$root/usr/|g" \
  >"$scratch/example.sh"
[ -s "$scratch/example.sh" ] || fail "the README has no example to run"
mkdir "$scratch/home"
status=0
HOME="$scratch/home" PATH="$root/usr/bin:$PATH" sh -e "$scratch/example.sh" \
  >"$scratch/example.out" 2>&1 || status=$?
cat >"$scratch/example.expected" <<'EOF'
'minimal.nek' -> 'minimal.nek.tvnek'
'workshop.nek' -> 'workshop.nek.tvnek'
nek2travix: failures/error_in_line.nek:14: arc graphics line does not match
'error_in_line.nek' error in line 14.
nek2travix: failures/not_v43.nek:1: first line is not a NEK V4.3 header
'not_v43.nek' No V4.3 nek file!
nek2travix: failures/unwritable.nek.tvnek: Is a directory
'unwritable.nek' Unable to write 'unwritable.nek.tvnek'!
EOF
if [ "$status" -ne 1 ] || ! cmp -s "$scratch/example.out" "$scratch/example.expected"; then
  fail "the README's example gave status $status and: $(cat "$scratch/example.out")"
fi
echo "package: the README's example converts and fails as it says"
echo "package: $package is sound"
