#!/usr/bin/env bash
# Sets up Frota on Debian 12 and runs it or its tests.
#   ./setup.sh run    install what is missing, build, create the demo database, open the module
#   ./setup.sh test   install what is missing, build, run the whole test suite
set -euo pipefail
cd "$(dirname "$0")"

# Complete for a fresh Debian 12 (scripts/fresh-machine.sh tries it). A -dev
# package may not bring what its pkg-config file links: libxlsxwriter's names
# -lz, hence zlib1g-dev. With the Liberation fonts alone, fontconfig's
# sans-serif is Liberation Mono, hence DejaVu, Debian's own.
PACKAGES=(g++ make cmake pkg-config ninja-build git
  qt6-base-dev libgl-dev qt6-translations-l10n
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libjpeg62-turbo-dev libxlsxwriter-dev zlib1g-dev python3-openpyxl
  locales
  fonts-liberation fonts-dejavu-core
  xvfb xauth lintian
  clang libclang-rt-14-dev clang-format clang-tidy
  libqt6sql6-ibase)

# FROTA_JOBS=N compiles and tests at once (default: every processor).
jobs() {
  echo "${FROTA_JOBS:-$(nproc)}"
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Instalando: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  ensure_locale
}

# The users' locale, which the tests run in too.
ensure_locale() {
  grep -qix 'pt_BR\.utf-\?8' <<<"$(locale -a 2>/dev/null)" && return 0
  echo "Gerando a localidade pt_BR.UTF-8..."
  if grep -q '^# *pt_BR\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    as_root sed -i 's/^# *\(pt_BR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^pt_BR\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo "pt_BR.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
  fi
  as_root locale-gen >/dev/null
}

# With target names, only those (and what they need); the compiler's output
# goes to build/build.log and is shown when the build fails.
build() {
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  # FROTA_WERROR=ON (CI) makes every warning fail the build.
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${FROTA_WERROR:+"-DFROTA_WERROR=$FROTA_WERROR"} >/dev/null
  echo "Compilando${1:+ $*}..."
  if ! cmake --build build --parallel "$(jobs)" "${targets[@]}" >build/build.log 2>&1; then
    tail -n 40 build/build.log >&2
    echo "A compilação falhou; veja build/build.log." >&2
    exit 1
  fi
}

data_dir() {
  echo "${XDG_DATA_HOME:-$HOME/.local/share}/frota"
}

run() {
  local db
  db="$(data_dir)/frota.fdb"
  # A login without a session (su, ssh as root) has no runtime folder; Qt
  # would warn, already while creating the database, and make this same one.
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="/tmp/runtime-$(id -un)"
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
  fi
  if [ ! -f "$db" ]; then
    mkdir -p "$(dirname "$db")"
    ./build/bin/frota --create-database "$db" --demo
  fi
  export ISC_USER="${ISC_USER:-SYSDBA}"
  # The embedded engine checks no password; a server user sets ISC_PASSWORD.
  export ISC_PASSWORD="${ISC_PASSWORD-}"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Sem tela disponível: a imagem do módulo aberto vai para frota-screenshot.png."
    # The offscreen platform's own notes say nothing to the user.
    QT_QPA_PLATFORM=offscreen ./build/bin/frota --database "$db" --open "Veículos" --screenshot frota-screenshot.png \
      2> >(grep -v "does not support propagateSizeHints" >&2)
  else
    exec ./build/bin/frota --database "$db" --open "Veículos"
  fi
}

# In the users' locale, whatever the caller's.
run_tests() {
  LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8 ctest --test-dir build --output-on-failure --parallel "$(jobs)"
}

case "${1:-run}" in
  run) install_missing; build frota veiculos; run ;;
  test) install_missing; build; run_tests ;;
  build) install_missing; build ;;
  *) echo "uso: $0 [run|test|build]" >&2; exit 2 ;;
esac
