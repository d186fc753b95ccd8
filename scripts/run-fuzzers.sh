#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (Debian: libclang-rt-14-dev)
# in a build tree of their own and runs each for a bounded time over its seed
# corpus. New inputs go to a scratch corpus, never into the committed one;
# crashes land in BUILD_DIR/crashes/TARGET/.
#   scripts/run-fuzzers.sh [SECONDS_PER_TARGET] [BUILD_DIR] [TARGET...]
# Settings: FROTA_JOBS=N compiles at once (default: nproc); FROTA_WERROR=ON,
# warnings fail the build (CI).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-20}"
build="${2:-$root/build-fuzz}"
shift $(( $# > 2 ? 2 : $# )) || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # Every target has a seed corpus folder of its own name.
  for corpus in "$root"/tests/fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

clang_version="$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)"
if ! clang++ -fsanitize=fuzzer -x c++ - -o /dev/null <<<'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' 2>/dev/null; then
  echo "libFuzzer for clang $clang_version is missing: apt-get install libclang-rt-$clang_version-dev" >&2
  exit 2
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFROTA_FUZZ=ON ${FROTA_WERROR:+"-DFROTA_WERROR=$FROTA_WERROR"} \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  >/dev/null
cmake --build "$build" -j "${FROTA_JOBS:-$(nproc)}" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
for target in "${targets[@]}"; do
  scratch="$build/corpus/$target"
  crashes="$build/crashes/$target"
  mkdir -p "$scratch" "$crashes"
  echo "== $target: ${seconds}s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="$crashes/" -print_final_stats=1 \
       "$scratch" "$root/tests/fuzz/corpus/$target" 2>"$build/$target.log"; then
    failed+=("$target")
    tail -40 "$build/$target.log"
  else
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$build/$target.log" | tail -2 || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "crashes in: ${failed[*]} (inputs in $build/crashes/)" >&2
  exit 1
fi
echo "no crash in ${#targets[@]} targets"
