#!/usr/bin/env bash
# Builds the benchmarks as the module ships (RelWithDebInfo: -O2, NDEBUG) and
# runs every workload at full size, writing the results into
# docs/performance.md. Takes about fifteen minutes and some 6 GB of disk for
# the databases, which go to a temporary folder unless --keep-db DIR is given.
#
#   scripts/run-benchmarks.sh                      # everything, full size
#   scripts/run-benchmarks.sh --large              # and 1 000 000 vehicles (about 40 minutes)
#   scripts/run-benchmarks.sh --only browse,save   # some workloads
#   scripts/run-benchmarks.sh --keep-db /tmp/fleets  # reuse filled databases
#   scripts/run-benchmarks.sh --smoke              # tiny sizes, a few seconds
#   scripts/run-benchmarks.sh --only startup --out FILE  # results into FILE, the document left alone
#   scripts/run-benchmarks.sh --wan                # the actions over a 50 ms link (root; scripts/wan-benchmark.sh)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
for arg in "$@"; do
  if [[ $arg == --wan ]]; then exec "$root/scripts/wan-benchmark.sh" "$@"; fi
done
build=${FROTA_BENCH_BUILD:-"$root/build-bench"}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
if ! cmake --build "$build" --target frota_bench veiculos >"$build/build.log" 2>&1; then
  tail -30 "$build/build.log" >&2
  exit 1
fi

target=(--doc "$root/docs/performance.md")
out=""
previous=""
for arg in "$@"; do
  # Smoke figures mean nothing: they never overwrite the document.
  if [[ $arg == --smoke ]]; then target=(--out "$build/bench/smoke.md"); fi
  # A file of one's own leaves the document alone too.
  if [[ $previous == --out ]]; then out=$arg; fi
  previous=$arg
done
if [[ -n $out ]]; then target=(); fi

QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/frota_bench" "${target[@]}" "$@"
echo "results: ${out:-${target[1]}}"
