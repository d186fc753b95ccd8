#!/usr/bin/env bash
# Takes the README's pictures of the host with the vehicle module open, under a
# real X server (Xvfb) with a window manager (openbox), as on a 1280 x 800
# laptop: the form page, the expiry notice and the grid page.
#   scripts/screenshots.sh            (after ./setup.sh build)
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
for tool in Xvfb xdotool import openbox; do command -v "$tool" >/dev/null || need+=("$tool"); done
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  $sudo_cmd apt-get install -y -qq --no-install-recommends xvfb xauth xdotool imagemagick openbox
fi

out=docs/screenshots
work=$(mktemp -d)
trap 'kill "${host_pid:-0}" "${wm_pid:-0}" "${xvfb_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$out"

# The host remembers its window between runs: these runs neither read nor
# change what the user's own runs remember.
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data"

db="$work/frota.fdb"
./build/bin/frota --create-database "$db" --demo

display=:77
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display QT_QPA_PLATFORM=xcb ISC_USER=SYSDBA ISC_PASSWORD=
sleep 1
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1

# The form page and the notice, as the host itself renders them.
./build/bin/frota --database "$db" --open "Veículos" --screenshot "$work/cadastro.png"
cp "$work/cadastro.png" "$out/cadastro.png"
[ -f "$work/cadastro-mensagem1.png" ] && cp "$work/cadastro-mensagem1.png" "$out/aviso.png"

# The grid page: open the host, answer the notice, switch pages with the
# keyboard (Ctrl+Tab), and take the whole screen, frame and panel-less desktop.
./build/bin/frota --database "$db" --open "Veículos" &
host_pid=$!
for _ in $(seq 50); do
  xdotool search --name "Informação" >/dev/null 2>&1 && break
  sleep 0.2
done
xdotool key --clearmodifiers Return
sleep 1
xdotool key --clearmodifiers ctrl+Tab
sleep 1
import -window root "$out/consulta.png"
echo "Imagens em $out/"
