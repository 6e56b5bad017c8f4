#!/bin/sh
# Sets up a Debian machine for nek2travix, builds it, and then either
# converts the example nets (run.sh examples) or runs the whole test suite
# and checks the Debian package, then runs the suite under the sanitizers, a
# valgrind memcheck batch and two minutes of fuzzing (run.sh test). Safe to
# run again: installed packages and an existing build are reused.
set -eu

cd "$(dirname "$0")/.."

packages="build-essential cmake ninja-build pkg-config libwxgtk3.2-dev
  libxerces-c-dev libre2-dev libgtest-dev libxml2-dev libxml2-utils
  dpkg-dev file groff-base
  clang libclang-rt-14-dev llvm valgrind"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

setup() {
  missing=""
  for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
      missing="$missing $package"
  done
  if [ -n "$missing" ]; then
    as_root apt-get update
    # shellcheck disable=SC2086
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
  fi
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build
}

convert_examples() {
  build/nek2travix examples/*.nek
  echo "The nets under examples/failures/ show each failure message:"
  # A directory in the place of its output makes unwritable.nek fail, and
  # missing.nek does not exist.
  mkdir -p examples/failures/unwritable.nek.tvnek
  build/nek2travix examples/failures/*.nek examples/failures/missing.nek || true
}

run_tests() {
  ctest --test-dir build --output-on-failure -j "$(nproc)"
}

check_package() {
  sh tools/package.sh build
}

# The whole suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report fails the run.
run_sanitized_tests() {
  CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEK_SANITIZE=ON
  cmake --build build-asan
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
}

timed() {
  started=$(date +%s)
  "$@"
  echo "== $* took $(($(date +%s) - started)) s"
}

run_hardening() {
  timed run_sanitized_tests
  timed sh tools/memcheck.sh build
  timed sh tools/fuzz.sh 120
}

case "${1:-}" in
  examples) setup; build; convert_examples ;;
  test) setup; build; run_tests; check_package; run_hardening ;;
  *) echo "usage: $0 examples|test" >&2; exit 2 ;;
esac
