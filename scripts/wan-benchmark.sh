#!/usr/bin/env bash
# The module's actions over a delayed link, as from a branch office far from
# its server: a network namespace for the window and one for a private
# Firebird server, joined only through vde_switch and wirefilter (this kernel
# has no netem) with a delay each way. The window's side of the link is
# captured with tcpdump, and frota_bench counts each action's round trips in
# the capture. Everything it makes (namespaces, taps, processes, folders) is
# removed at the end, also after a failure. Traffic stays inside the two
# namespaces. Needs root; a manual benchmark, never run by CI.
#
#   scripts/wan-benchmark.sh                       # results into docs/performance.md
#   scripts/wan-benchmark.sh --out FILE            # results into FILE instead
#   scripts/wan-benchmark.sh --keep-db DIR         # keep (and reuse) the filled fleets
#   scripts/wan-benchmark.sh --delay MS            # each way (default 50)
#   scripts/wan-benchmark.sh --smoke --out FILE    # 100 vehicles, one round: a quick look
#   scripts/wan-benchmark.sh --sizes 1000:2 --out FILE  # some fleets (and timed rounds) only
#   FROTA_WAN_TRACE=1 scripts/wan-benchmark.sh ... # and each action's packets on stderr
#   scripts/wan-benchmark.sh --plain ...           # the wire unencrypted, so a trace shows operations
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FROTA_BENCH_BUILD:-"$root/build-bench"}
delay_ms=50
keep=""
target=(--doc "$root/docs/performance.md")
sizes=()
wire_crypt=Enabled
while [[ $# -gt 0 ]]; do
  case $1 in
    --wan) ;;
    --keep-db) keep=$2; shift ;;
    --out) target=(--out "$2"); shift ;;
    --delay) delay_ms=$2; shift ;;
    --smoke) sizes=(--smoke) ;;
    --sizes) sizes=(--wan-sizes "$2"); shift ;;
    --plain) wire_crypt=Disabled ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [[ $(id -u) -ne 0 ]]; then
  echo "the link needs network namespaces: run as root" >&2
  exit 1
fi
missing=()
for p in vde-switch vde-wirefilter tcpdump firebird3.0-server firebird3.0-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
if ! cmake --build "$build" --parallel "${FROTA_BUILD_JOBS:-4}" --target frota_bench veiculos >"$build/build.log" 2>&1; then
  tail -30 "$build/build.log" >&2
  exit 1
fi
bench=$build/bench/frota_bench

work=$(mktemp -d /tmp/frota-wan.XXXXXX)
fleets=${keep:-$work/fleets}
ns_client=frota-wan-client-$$
ns_server=frota-wan-server-$$
client_ip=10.231.0.1
server_ip=10.231.0.2
port=3050
server=$work/server
pids=()

stop_pid() { # pid: a polite stop, then a kill
  local pid=$1 i
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.2; done
  kill -KILL "$pid" 2>/dev/null || true
}

cleanup() {
  set +e
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop_pid "${pids[i]}"; done
  [[ -s $work/wirefilter.pid ]] && kill -TERM -- "-$(cat "$work/wirefilter.pid")" 2>/dev/null
  [[ -s $work/vde.pid ]] && stop_pid "$(cat "$work/vde.pid")"
  ip -n "$ns_client" link del fwan0 2>/dev/null
  ip -n "$ns_server" link del fwan1 2>/dev/null
  ip netns del "$ns_client" 2>/dev/null
  ip netns del "$ns_server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The fleets are filled on the embedded engine before the server runs, so
# that the server is the only one that ever opens them afterwards.
mkdir -p "$fleets"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$bench" "${sizes[@]}" --wan-fleets --keep-db "$fleets" >/dev/null

# A private server: its own configuration, security database, lock and
# temporary folders, and one user with a password made up for this run.
home=/usr/lib/x86_64-linux-gnu/firebird/3.0
mkdir -p "$server"/{lock,tmp,intl}
for name in firebird.msg plugins lib UDF plugins.conf fbtrace.conf; do
  [[ -e $home/$name ]] && ln -s "$home/$name" "$server/$name"
done
# Character sets load only from a real copy.
cp "$home/intl/libfbintl.so" "$home/intl/fbintl.conf" "$server/intl/"
cat >"$server/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = $server_ip
ServerMode = Super
SecurityDatabase = $server/security3.fdb
AuthServer = Srp
UserManager = Srp
WireCrypt = $wire_crypt
UdfAccess = None
ExternalFileAccess = None
CONF
printf 'security.db = %s\n{\n  RemoteAccess = false\n}\n' "$server/security3.fdb" >"$server/databases.conf"
firebird_env=(env -u ISC_USER -u ISC_PASSWORD FIREBIRD="$server" FIREBIRD_LOCK="$server/lock" FIREBIRD_TMP="$server/tmp")
password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
# The password goes through standard input and the environment, never a
# command line. The fleets were made by SYSDBA, who owns them.
"${firebird_env[@]}" /usr/bin/isql-fb -q -b -user SYSDBA >"$work/isql.log" 2>&1 <<SQL
CREATE DATABASE '$server/security3.fdb';
INPUT '/usr/share/firebird/3.0/security.sql';
COMMIT;
CREATE USER SYSDBA PASSWORD '$password' USING PLUGIN Srp;
COMMIT;
SQL

# The link: a tap in each namespace, joined by a hub and a wirefilter that
# delays both directions.
ip netns add "$ns_client"
ip netns add "$ns_server"
ip -n "$ns_client" link set lo up
ip -n "$ns_server" link set lo up
ip -n "$ns_client" tuntap add dev fwan0 mode tap
ip -n "$ns_server" tuntap add dev fwan1 mode tap
ip -n "$ns_client" addr add "$client_ip/24" dev fwan0
ip -n "$ns_server" addr add "$server_ip/24" dev fwan1
ip -n "$ns_client" link set fwan0 up
ip -n "$ns_server" link set fwan1 up
# No ARP across the delay in the middle of a timed action.
mac() { ip -n "$1" link show "$2" | awk '/link\/ether/ {print $2}'; }
ip -n "$ns_client" neigh replace "$server_ip" lladdr "$(mac "$ns_server" fwan1)" dev fwan0 nud permanent
ip -n "$ns_server" neigh replace "$client_ip" lladdr "$(mac "$ns_client" fwan0)" dev fwan1 nud permanent
ip netns exec "$ns_client" vde_switch --daemon --hub --tap fwan0 --sock "$work/vde" --pidfile "$work/vde.pid" \
  </dev/null >"$work/vde.log" 2>&1
for i in $(seq 50); do [[ -S $work/vde/ctl ]] && break; sleep 0.1; done
# wirefilter reads commands from its input: it gets one that never ends.
ip netns exec "$ns_server" setsid -f sh -c 'echo $$ >"$0"; sleep infinity | wirefilter -v "$1:tap://fwan1" -d "$2"' \
  "$work/wirefilter.pid" "$work/vde" "$delay_ms" </dev/null >"$work/wirefilter.log" 2>&1
for i in $(seq 50); do [[ -s $work/wirefilter.pid ]] && break; sleep 0.1; done
ip netns exec "$ns_server" "${firebird_env[@]}" /usr/sbin/firebird </dev/null >"$work/firebird.log" 2>&1 &
pids+=($!)
for i in $(seq 100); do
  ip netns exec "$ns_server" bash -c "exec 3<>/dev/tcp/$server_ip/$port" 2>/dev/null && break
  if ! kill -0 "${pids[-1]}" 2>/dev/null; then cat "$work/firebird.log" >&2; exit 1; fi
  sleep 0.2
done
# The server reached from the window's side, through the link.
if ! ip netns exec "$ns_client" timeout 10 bash -c "exec 3<>/dev/tcp/$server_ip/$port" 2>/dev/null; then
  echo "the link does not carry packets:" >&2
  cat "$work/vde.log" "$work/wirefilter.log" "$work/firebird.log" >&2
  exit 1
fi

# The window's side of the link, every packet as it is seen there.
ip netns exec "$ns_client" tcpdump -i fwan0 -n -U -Z root -s 128 -w "$work/link.pcap" "tcp port $port" \
  </dev/null 2>"$work/tcpdump.log" &
pids+=($!)
for i in $(seq 50); do grep -q 'listening on' "$work/tcpdump.log" && break; sleep 0.1; done

ip netns exec "$ns_client" env FROTA_BENCH_USER=SYSDBA FROTA_BENCH_PASSWORD="$password" \
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
  "$bench" "${sizes[@]}" --wan "$server_ip/$port" --wan-capture "$work/link.pcap" --keep-db "$fleets" "${target[@]}"
echo "results: ${target[1]}"
