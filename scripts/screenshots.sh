#!/usr/bin/env bash
# Takes pictures of the host with the vehicle module open, under a real X
# server (Xvfb) with a window manager (openbox), on common screens: for each
# size the whole screen on the first start (with the expiry notice, then the
# form page and the grid page) and on the start after it, when the host has
# remembered its window. The README's pictures (1024 x 768 and 1920 x 1080)
# are copied into docs/screenshots.
#   scripts/screenshots.sh [FOLDER] [WIDTHxHEIGHT...]   (after ./setup.sh build)
# FOLDER (default build/screenshots) receives every picture.
set -euo pipefail
cd "$(dirname "$0")/.."

all=${1:-build/screenshots}
shift $(($# > 0 ? 1 : 0))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1024x768 1280x800 1366x768 1920x1080 3840x2160)

need=()
for tool in Xvfb xdotool import openbox; do command -v "$tool" >/dev/null || need+=("$tool"); done
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  $sudo_cmd apt-get install -y -qq --no-install-recommends xvfb xauth xdotool imagemagick openbox
fi

out=docs/screenshots
work=$(mktemp -d)
trap 'kill "${host_pid:-0}" "${wm_pid:-0}" "${xvfb_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$out" "$all"

db="$work/frota.fdb"
HOME="$work" XDG_DATA_HOME="$work/data" ./build/bin/frota --create-database "$db" --demo
export QT_QPA_PLATFORM=xcb ISC_USER=SYSDBA ISC_PASSWORD=

wait_for_window() {
  for _ in $(seq 100); do
    xdotool search --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "a janela \"$1\" não apareceu" >&2
  return 1
}

# One start of the host: the notice, the form page, the grid page; then Sair,
# so that it remembers its window for the next start.
take() {
  local name=$1
  ./build/bin/frota --database "$db" --open "Veículos" &
  host_pid=$!
  wait_for_window "Informação"
  sleep 1
  import -window root "$all/$name-aviso.png"
  xdotool key --clearmodifiers Return
  sleep 1
  import -window root "$all/$name-cadastro.png"
  xdotool key --clearmodifiers ctrl+Tab
  sleep 1
  import -window root "$all/$name-consulta.png"
  xdotool key --clearmodifiers ctrl+q
  wait "$host_pid" || true
  host_pid=
}

display=:77
for size in "${sizes[@]}"; do
  # Each size starts as a new user would: nothing remembered, no settings.
  export HOME="$work/home-$size" XDG_CONFIG_HOME="$work/home-$size/config" XDG_STATE_HOME="$work/home-$size/state"
  export XDG_DATA_HOME="$work/home-$size/data" XDG_RUNTIME_DIR="$work/home-$size/run"
  mkdir -p -m 0700 "$HOME" "$XDG_RUNTIME_DIR"
  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  sleep 1
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1

  take "$size-inicio"
  take "$size-depois"

  kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true
  wait "$wm_pid" "$xvfb_pid" 2>/dev/null || true
  wm_pid= xvfb_pid=
done

for size in 1024x768 1920x1080; do
  [ -f "$all/$size-inicio-cadastro.png" ] && cp "$all/$size-inicio-cadastro.png" "$out/cadastro-$size.png"
done
[ -f "$all/1920x1080-inicio-consulta.png" ] && cp "$all/1920x1080-inicio-consulta.png" "$out/consulta.png"
[ -f "$all/1024x768-inicio-aviso.png" ] && cp "$all/1024x768-inicio-aviso.png" "$out/aviso.png"
echo "Imagens em $all/ (as do README em $out/)"
