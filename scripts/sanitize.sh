#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# in a build tree of its own: no leak, no undefined behaviour.
#   scripts/sanitize.sh [BUILD_DIR] [extra ctest arguments...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-sanitize}"
shift || true
jobs="$(nproc)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFROTA_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"

# Only the third-party libraries' own leaks are suppressed (tests/lsan.supp);
# a leak with our code on its stack is reported and fails the test.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The Firebird server that the server tests start is no sanitized program.
export FROTA_SANITIZED=1

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900 "$@"
