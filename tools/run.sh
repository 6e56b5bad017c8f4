#!/bin/sh
# Sets up a Debian machine for nek2travix, builds it, and then either
# converts copies of the example nets in build/examples/ (run.sh examples)
# or runs the whole test suite, checks the Debian package and the README's
# GNU parallel recipe (across two hosts made for it when run as root), then
# runs the suite under the sanitizers, a valgrind memcheck batch and two
# minutes of fuzzing (run.sh test). Safe to run
# again: installed packages and an existing build are reused.
# NEK2TRAVIX_WERROR=1, as CI sets it, makes every compiler warning an error.
set -eu

cd "$(dirname "$0")/.."

# What the converter's build needs, and what the checks need besides (the
# parallel recipe's hosts: sshd, ssh, rsync, ip, pgrep; its merged log: jq).
build_packages="build-essential cmake ninja-build pkg-config libwxgtk3.2-dev
  libxerces-c-dev libre2-dev nlohmann-json3-dev"
test_packages="libgtest-dev libxml2-dev libxml2-utils librsvg2-bin python3
  dpkg-dev file groff-base
  clang libclang-rt-14-dev llvm valgrind
  lintian parallel bash-completion chromium-headless-shell
  openssh-server openssh-client rsync jq iproute2 procps"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs whichever of the packages named is missing.
setup() {
  missing=""
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
      missing="$missing $package"
  done
  if [ -n "$missing" ]; then
    echo "Installing:$missing"
    apt_log=$(mktemp)
    trap 'rm -f "$apt_log"' EXIT
    # shellcheck disable=SC2086
    if ! { as_root apt-get update &&
      as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing; } \
      >"$apt_log" 2>&1; then
      tail -n 40 "$apt_log" >&2
      exit 1
    fi
    rm -f "$apt_log"
  fi
}

case "${NEK2TRAVIX_WERROR:-0}" in
  1) werror=ON ;;
  *) werror=OFF ;;
esac

# A build directory made with another generator is configured anew.
configure() {
  directory=$1
  shift
  if [ -f "$directory/CMakeCache.txt" ] &&
    ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$directory/CMakeCache.txt"; then
    rm -rf "$directory/CMakeCache.txt" "$directory/CMakeFiles"
  fi
  cmake -S . -B "$directory" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNEK_WERROR="$werror" "$@"
}

build_converter() {
  configure build -DNEK_TESTS=OFF
  cmake --build build --target nek2travix -- --quiet
}

build() {
  configure build -DNEK_TESTS=ON
  cmake --build build -- --quiet
}

# The examples are converted in a copy, so that examples/ stays as it is.
convert_examples() (
  rm -rf build/examples
  cp -R examples build/examples
  cd build/examples
  ../nek2travix --svg --report=report.html ./*.nek
  echo "The nets under failures/ show the failures an input and its files" \
    "can meet: not a NEK V4.3 file, a line that breaks the format, a document" \
    "that cannot be written, a file that does not exist (on standard error):"
  # A directory in the place of its output makes unwritable.nek fail, and
  # missing.nek does not exist.
  mkdir failures/unwritable.nek.tvnek
  ../nek2travix --svg --report=failures/report.html failures/*.nek failures/missing.nek || true
  echo "The documents, their pictures and the report pages report.html and" \
    "failures/report.html are in build/examples/."
)

# Runs the suite built in directory $1. Its lines go to $1/ctest.log; the
# summary and the tests skipped are shown, and on a failure the output of
# every test that failed.
run_suite() {
  if ctest --test-dir "$1" -j "$(nproc)" -Q --output-log "$1/ctest.log"; then
    sed -n '/tests passed/p; /did not run:/,/^$/p' "$1/ctest.log"
  else
    sed -n '/tests passed/,$p' "$1/ctest.log" >&2
    ctest --test-dir "$1" --rerun-failed --output-on-failure >&2 || true
    exit 1
  fi
}

run_tests() {
  run_suite build
}

# The package is built in a tree of its own, build-package/.
check_package() {
  sh tools/package.sh
}

check_parallel_recipe() {
  sh tools/parallel_recipe.sh build
}

# The whole suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report fails the run.
run_sanitized_tests() (
  export CC=clang CXX=clang++
  configure build-asan -DNEK_SANITIZE=ON
  cmake --build build-asan -- --quiet
  run_suite build-asan
)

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
  examples) setup $build_packages; build_converter; convert_examples ;;
  test) setup $build_packages $test_packages; build; run_tests; check_package
    check_parallel_recipe; run_hardening ;;
  *) echo "usage: $0 examples|test" >&2; exit 2 ;;
esac
