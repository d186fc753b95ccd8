#!/usr/bin/env bash
# The tree's lint, as CI runs it before the tests: the format check
# (clang-format, .clang-format) over every tracked C and C++ file, then
# clang-tidy (.clang-tidy) over the module's and the host's sources, with the
# flags of the build's compile_commands.json.
#   scripts/lint.sh [BUILD_DIR] [FILE...]   FILEs: only those, e.g. the ones you changed
# Settings:
#   FROTA_JOBS=N          clang-format and clang-tidy processes at once (default: nproc)
#   FROTA_LINT=format     only the format check; FROTA_LINT=tidy, only clang-tidy
#   FROTA_LINT_SCOPE=all  clang-tidy over the tests and benchmarks too (twice
#                         the time); their code is clean today, keep it so
#   CLANG_FORMAT, CLANG_TIDY   the programs (default: clang-format, clang-tidy)
# The build folder is configured and built first when it is not (clang-tidy
# reads the sources that the build generates, such as moc's output); CI's is
# built already, so that costs nothing there.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
build="$(mkdir -p "$build" && cd "$build" && pwd)"
jobs="${FROTA_JOBS:-$(nproc)}"
what="${FROTA_LINT:-all}"
scope="${FROTA_LINT_SCOPE:-code}"
clang_format="${CLANG_FORMAT:-clang-format}"
clang_tidy="${CLANG_TIDY:-clang-tidy}"

# FILEs as paths from the root; only C and C++ files are checked.
only=()
for file in "$@"; do
  case "$file" in *.cpp | *.h | *.c) only+=("$(realpath -m --relative-to="$root" "$file")") ;; esac
done
cd "$root"

# Every C and C++ file of the project, relative to its root: the tracked ones
# (outside a git checkout, all but those of build folders). Generated files
# live in a build folder and are never linted.
tracked() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- '*.cpp' '*.h' '*.c'
  else
    find . -path './build*' -prune -o -path './.*' -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print |
      sed 's|^\./||'
  fi
}
mapfile -t project < <(tracked)
# The folders they are in, for clang-tidy's header filter.
folders="$(printf '%s\n' "${project[@]}" | grep / | cut -d/ -f1 | sort -u | paste -sd'|')"

# The files to check: FILEs as given, else every one of the project.
sources() {
  if [ ${#only[@]} -gt 0 ]; then
    printf '%s\n' "${only[@]}"
  else
    printf '%s\n' "${project[@]}"
  fi
}

seconds() { date +%s.%N; }
took() { awk -v a="$1" -v b="$(seconds)" 'BEGIN { printf "%.1f s", b - a }'; }
failed=0

if [[ $what == all || $what == format ]]; then
  start=$(seconds)
  mapfile -t files < <(sources)
  echo "== format: ${#files[@]} files, $("$clang_format" --version | sed 's/.*version /clang-format /')"
  if [ ${#files[@]} -gt 0 ] &&
    ! printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 16 "$clang_format" --dry-run -Werror; then
    echo "== format: not formatted; run clang-format -i on the files above" >&2
    failed=1
  fi
  echo "== format: $(took "$start")"
fi

if [[ $what == all || $what == tidy ]]; then
  start=$(seconds)
  if [ ! -f "$build/compile_commands.json" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" -j "$jobs" >"$build/lint-build.log" 2>&1 || {
    tail -30 "$build/lint-build.log" >&2
    exit 1
  }
  # The sources the build compiles (headers are checked where they are
  # included), less generated ones, in the project's folders only.
  mapfile -t compiled < <(grep -o '"file": *"[^"]*"' "$build/compile_commands.json" |
    sed 's/"file": *"\(.*\)"/\1/' | sort -u)
  # Without FILEs, the tests and the benchmarks only with FROTA_LINT_SCOPE=all.
  skipped='^$'
  if [[ ${#only[@]} -eq 0 && $scope != all ]]; then skipped='^(tests|bench)/'; fi
  mapfile -t wanted < <(sources | grep -E '\.(cpp|c)$' | grep -v -E "$skipped" | sort -u)
  mapfile -t files < <(comm -12 <(printf '%s\n' "${compiled[@]#"$root/"}" | sort) <(printf '%s\n' "${wanted[@]}"))
  echo "== clang-tidy: ${#files[@]} sources, ${jobs} at once, $("$clang_tidy" --version | grep -o 'LLVM version [0-9.]*')"
  # Headers of the project's folders are checked too, once per source that
  # includes them; the summary at the end lists each finding once.
  root_pattern="$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')"
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
  export clang_tidy build out
  export header_filter="^$root_pattern/($folders)/"
  # The compiler's own warnings are the compilers' business (FROTA_WERROR):
  # -Wno-error keeps a -Werror of the build from turning them into findings.
  if [ ${#files[@]} -gt 0 ] && ! printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 1 bash -c '
      log="$out/$(printf "%s" "$1" | tr / _).log"
      if ! "$clang_tidy" -p "$build" --quiet --header-filter="$header_filter" \
           --extra-arg=-Wno-error --extra-arg=-Wno-unknown-warning-option "$1" >"$log" 2>&1; then
        grep -v -E "^[0-9]+ (warning|error)s? (and [0-9]+ (warning|error)s? )?generated\.$" "$log" || true
        exit 1
      fi' _; then
    echo "== clang-tidy: findings (each once):" >&2
    cat "$out"/*.log | grep -E '^/.*: (error|warning): ' | sort -u >&2
    failed=1
  fi
  echo "== clang-tidy: $(took "$start")"
fi

exit $failed
