#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# in a build tree of its own: no leak, no undefined behaviour.
#   scripts/sanitize.sh [BUILD_DIR] [extra ctest arguments...]
# Settings: FROTA_JOBS=N compiles and tests at once (default: nproc; a shared
# machine sets fewer); FROTA_WERROR=ON, warnings fail the build (CI).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-sanitize}"
shift || true
jobs="${FROTA_JOBS:-$(nproc)}"
grep -qix 'pt_BR\.utf-\?8' <<<"$(locale -a 2>/dev/null)" || {
  echo "A localidade pt_BR.UTF-8 não está gerada; ./setup.sh build a gera." >&2
  exit 1
}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFROTA_SANITIZE=ON \
  ${FROTA_WERROR:+"-DFROTA_WERROR=$FROTA_WERROR"} >/dev/null
cmake --build "$build" -j "$jobs"

# Only the third-party libraries' own leaks are suppressed (tests/lsan.supp);
# a leak with our code on its stack is reported and fails the test.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0:check_initialization_order=1"
# use_tls=0: LeakSanitizer's tracer (GCC 12's runtime) crashes now and then
# while it scans the dynamic thread-local storage of the engine's threads at
# exit. Without that scan a block held only through thread-local storage
# shows as a leak, so the check is stricter, not weaker; the loader's own
# lists of a dlopened library's dependencies are the one such block
# (tests/lsan.supp).
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The Firebird server that the server tests start is no sanitized program.
export FROTA_SANITIZED=1

# The suite runs in the users' locale, as ./setup.sh test runs it.
export LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8

log="$build/sanitize.log"
if ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900 "$@" 2>&1 | tee "$log"; then
  exit 0
fi

# LeakSanitizer's own tracer can crash while it scans a thread's dynamic
# thread-local storage at exit (its race with a thread updating it, in the
# GCC 12 runtime): "Tracer caught signal", then "LeakSanitizer has
# encountered a fatal error". That is no finding about our code, so the
# failed tests run once more, but only when every failure is that crash and
# the log holds no report of a leak, a memory error or undefined behaviour.
failed=$(grep -c -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*(Failed|Exception)' "$log" || true)
# A program a test starts may show only the tracer's first line.
crashes=$(grep -c -E 'LeakSanitizer has encountered a fatal error|Tracer caught signal' "$log" || true)
if [[ $failed -gt 0 && $crashes -ge $failed ]] &&
  ! grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:|\*\*\*Timeout' "$log"; then
  echo "== the sanitizer's tracer crashed in $failed test(s); running them once more"
  ctest --test-dir "$build" --output-on-failure --timeout 900 --rerun-failed
else
  exit 1
fi
