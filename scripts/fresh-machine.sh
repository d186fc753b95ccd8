#!/usr/bin/env bash
# The README's first command on a fresh Debian 12, as a new user meets it: a
# minbase system (debootstrap) with only git added, this checkout's HEAD cloned
# into /root/frota, `./setup.sh run` there as root, and a look at the picture
# it leaves (no display, so frota-screenshot.png). Run as root:
#   scripts/fresh-machine.sh         ./setup.sh run, and the picture
#   scripts/fresh-machine.sh test    ./setup.sh test: the whole suite there
# The pristine base and the downloaded packages are kept outside the clone, in
# FROTA_FRESH_CACHE (default $XDG_CACHE_HOME/frota-fresh-machine, else
# /var/cache/frota-fresh-machine): every run installs every package afresh,
# but downloads each one once. FROTA_FRESH_TIMEOUT=SECONDS bounds the run in
# the chroot (default 1200); FROTA_JOBS=N reaches setup.sh there (default:
# every processor).
set -euo pipefail

say() { echo "fresh-machine: $*"; }
fail() {
  echo "fresh-machine: FALHOU: $*" >&2
  exit 1
}

mode="${1:-run}"
case "$mode" in
run | test) ;;
*) fail "uso: $0 [run|test]" ;;
esac
[ "$(id -u)" -eq 0 ] || fail "precisa de root (debootstrap, chroot, mount); rode: sudo $0"

# In a mount namespace of its own, the mounts go away with the script however
# it ends, even killed; the trap below unmounts them anyway.
if [ -z "${FROTA_FRESH_NAMESPACE:-}" ] && unshare --mount --propagation private true 2>/dev/null; then
  FROTA_FRESH_NAMESPACE=1 exec unshare --mount --propagation private "$BASH" "$0" "$@"
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The clone may belong to another user than root (sudo).
repo_git() { git -c safe.directory="$root" -C "$root" "$@"; }
commit="$(repo_git rev-parse --verify HEAD)"
cache="$(realpath -m "${FROTA_FRESH_CACHE:-${XDG_CACHE_HOME:-/var/cache}/frota-fresh-machine}")"
case "$cache/" in
"$root"/*) fail "o cache $cache fica dentro do clone; escolha outra pasta em FROTA_FRESH_CACHE." ;;
esac
mkdir -p "$cache/archives"
start=$SECONDS
elapsed() { echo "$((SECONDS - start)) s"; }

# "URI SUITE" for each suite of this machine's apt sources, one-line and
# deb822 files alike: the chroot uses the same mirror, since this machine may
# reach no other.
host_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ } print $i, $(i + 1) }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'function flush(  u, s, n, k) {
           if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no") {
             split(uris, u, /[ \t]+/); n = split(suites, s, /[ \t]+/)
             for (k = 1; k <= n; k++) print u[1], s[k]
           }
           types = uris = suites = enabled = ""
         }
         /^#/ { next }
         /^[ \t]*$/ { flush(); next }
         tolower($1) == "types:" { sub(/^[^:]*:[ \t]*/, ""); types = $0 }
         tolower($1) == "uris:" { sub(/^[^:]*:[ \t]*/, ""); uris = $0 }
         tolower($1) == "suites:" { sub(/^[^:]*:[ \t]*/, ""); suites = $0 }
         tolower($1) == "enabled:" { enabled = tolower($2) }
         END { flush() }' "$f"
  done
}
sources="$(host_sources | sed 's,/* , ,')"
mirror="$(awk '$2 == "bookworm" { print $1; exit }' <<<"$sources")"
[ -n "$mirror" ] || mirror="$(awk '$1 ~ /debian\/?$/ && $2 !~ /-security$/ { print $1; exit }' <<<"$sources")"
security="$(awk '$2 ~ /-security$/ { print $1; exit }' <<<"$sources")"
[ -n "$mirror" ] || fail "nenhuma fonte do apt desta máquina aponta para um espelho do Debian; configure uma em /etc/apt/sources.list."

# One check at a time per cache: they share the base and the packages.
exec 9>"$cache/lock"
if ! flock -n 9; then
  say "outra verificação usa $cache; esperando que termine..."
  flock 9
fi

# A folder of this run; the next run removes one left by a run that was killed.
for old in "$cache"/run.*; do
  [ -d "$old" ] || continue
  awk -v d="$old" '$2 == d || index($2, d "/") == 1 { found = 1 } END { exit !found }' /proc/self/mounts ||
    rm -rf --one-file-system "$old"
done
run="$(mktemp -d "$cache/run.XXXXXX")"
chroot_dir="$run/root"
log="$cache/last-run.log"
: >"$log"
rm -f "$cache/last-screenshot.png"

mounts_under() {
  awk -v d="$1" '$2 == d || index($2, d "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}

# Only processes whose root is this run's chroot, by their ids.
stop_chroot_processes() {
  local signal pids p
  for signal in TERM KILL; do
    pids=()
    for p in /proc/[0-9]*; do
      case "$(readlink "$p/root" 2>/dev/null)" in
      "$chroot_dir" | "$chroot_dir"/*) pids+=("${p#/proc/}") ;;
      esac
    done
    [ ${#pids[@]} -gt 0 ] || return 0
    kill "-$signal" "${pids[@]}" 2>/dev/null || true
    for _ in 1 2 3 4 5; do
      sleep 1
      any_alive "${pids[@]}" || return 0
    done
  done
}

any_alive() {
  local p
  for p; do kill -0 "$p" 2>/dev/null && return 0; done
  return 1
}

cleanup() {
  local status=$?
  set +e
  trap - EXIT INT TERM
  [ -n "${job:-}" ] && kill "$job" 2>/dev/null
  stop_chroot_processes
  local m
  for m in $(mounts_under "$run"); do
    umount "$m" 2>/dev/null || umount -l "$m"
  done
  # rm -rf through a mount of /dev or of the package cache would empty it.
  if [ -n "$(mounts_under "$run")" ]; then
    echo "fresh-machine: ainda montado sob $run; a pasta fica para ser removida à mão:" >&2
    mounts_under "$run" >&2
    exit 1
  fi
  rm -rf --one-file-system "$run"
  exit "$status"
}
trap cleanup EXIT
trap 'echo "fresh-machine: interrompida." >&2; exit 130' INT
trap 'echo "fresh-machine: interrompida." >&2; exit 143' TERM

# In the background, so that a signal reaches the trap at once; the output
# goes to the log here, not around the call, or the trap's would too.
in_background() {
  "$@" >>"$log" 2>&1 </dev/null &
  job=$!
  local status=0
  wait "$job" || status=$?
  job=
  return "$status"
}

show_log() {
  echo "---- últimas linhas de $log ----" >&2
  tail -n 40 "$log" >&2
}

# The pristine base, made once for each mirror and each recipe (r1).
key="$(printf '%s\n' r1 bookworm minbase git "$mirror" "$security" | sha256sum | cut -c1-12)"
base="$cache/base-bookworm-$key.tar"
if [ ! -f "$base" ]; then
  command -v debootstrap >/dev/null || {
    say "instalando debootstrap..."
    apt-get update -qq >>"$log" 2>&1
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >>"$log" 2>&1 ||
      { show_log; fail "não consegui instalar o debootstrap."; }
  }
  say "criando o Debian 12 mínimo (debootstrap, de $mirror)..."
  if ! in_background debootstrap --variant=minbase --include=git bookworm "$run/base" "$mirror"; then
    show_log
    fail "o debootstrap falhou; veja $log."
  fi
  {
    echo "deb $mirror bookworm main"
    echo "deb $mirror bookworm-updates main"
    [ -z "$security" ] || echo "deb $security bookworm-security main"
  } >"$run/base/etc/apt/sources.list"
  # A chroot has no init: packages' services (the Firebird server) must not
  # start here, on the host's ports.
  printf '#!/bin/sh\nexit 101\n' >"$run/base/usr/sbin/policy-rc.d"
  chmod 755 "$run/base/usr/sbin/policy-rc.d"
  rm -rf "$run/base/var/cache/apt/archives/"*.deb
  tar --numeric-owner -C "$run/base" -cf "$base.part" . && mv "$base.part" "$base"
  # An older recipe's or mirror's base is of no more use.
  find "$cache" -maxdepth 1 -name 'base-*.tar' ! -name "${base##*/}" -delete
  rm -rf --one-file-system "$run/base"
  say "base pronta em $base ($(elapsed))."
fi

mkdir "$chroot_dir"
tar --numeric-owner -C "$chroot_dir" -xf "$base"
cp -L /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
git -c safe.directory="$root" -c safe.directory="$root/.git" clone --quiet --no-hardlinks --no-checkout "$root" "$chroot_dir/root/frota"
git -C "$chroot_dir/root/frota" checkout --quiet --detach "$commit"
[ -z "$(repo_git status --porcelain --untracked-files=no)" ] ||
  say "aviso: alterações não registradas em $root ficam de fora; verifica-se o commit $commit."

mount -t proc proc "$chroot_dir/proc"
mount -t sysfs sysfs "$chroot_dir/sys"
mount --bind /dev "$chroot_dir/dev"
mount --bind /dev/pts "$chroot_dir/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$chroot_dir/dev/shm"
# The packages still install from scratch; only their download is kept.
mount --bind "$cache/archives" "$chroot_dir/var/cache/apt/archives"

say "./setup.sh $mode no commit ${commit:0:12}, como root em /root/frota (o registro vai para $log)..."
inner_start=$SECONDS
# A user's session: the Brazilian locale asked for before it exists, no display.
status=0
in_background timeout --kill-after=30 "${FROTA_FRESH_TIMEOUT:-1200}" \
  chroot "$chroot_dir" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=pt_BR.UTF-8 \
  ${FROTA_JOBS:+"FROTA_JOBS=$FROTA_JOBS"} \
  /bin/bash -c "cd /root/frota && ./setup.sh $mode" || status=$?
if [ "$status" -ne 0 ]; then
  show_log
  [ "$status" -ne 124 ] || fail "./setup.sh $mode passou de ${FROTA_FRESH_TIMEOUT:-1200} s."
  fail "./setup.sh $mode saiu com $status num Debian 12 novo; veja o fim do registro acima."
fi
say "./setup.sh $mode terminou em $((SECONDS - inner_start)) s."

grep -qx 'pt_BR.utf8' <<<"$(chroot "$chroot_dir" locale -a 2>/dev/null)" ||
  fail "o setup.sh não deixou a localidade pt_BR.UTF-8 gerada."

# With no proportional font, every text of the window would be monospaced.
sans="$(chroot "$chroot_dir" fc-match -f '%{family}' sans-serif 2>/dev/null || true)"
case "$sans" in
"" | *Mono*) fail "a fonte sans-serif do fontconfig é \"$sans\"; falta uma fonte proporcional no setup.sh." ;;
esac

if [ "$mode" = test ]; then
  say "passou em $(elapsed)."
  exit 0
fi

shot="$chroot_dir/root/frota/frota-screenshot.png"
[ -s "$shot" ] || {
  show_log
  fail "./setup.sh run não deixou frota-screenshot.png."
}
# Kept for a look after the chroot is gone.
cp "$shot" "$cache/last-screenshot.png"
command -v python3 >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends python3 >>"$log" 2>&1
# The picture is the host window with the module open: the offscreen screen's
# size (800 x 800, less the frame), many colours, the module's dark title bar
# and its edits' tooltip-yellow background.
if ! verdict="$(python3 - "$shot" <<'EOF'
import collections, struct, sys, zlib

def pixels(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("não é um PNG")
    pos, idat = 8, b""
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"formato inesperado (profundidade {depth}, cor {colour})")
    bpp = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * bpp
    counts, prev = collections.Counter(), bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        for x in range(0, stride, bpp):
            counts[bytes(line[x:x + 3])] += 1
        prev = line
    return width, height, counts

width, height, counts = pixels(sys.argv[1])
total = width * height
problems = []
if not (600 <= width <= 800 and 600 <= height <= 800):
    problems.append(f"tamanho {width} x {height}, esperado perto de 800 x 800")
if len(counts) < 100 or counts.most_common(1)[0][1] > 0.8 * total:
    problems.append(f"quase vazia ({len(counts)} cores)")
title = sum(n for c, n in counts.items() if c[2] > 60 and c[0] < 40 and c[1] < 40)
if title < 0.005 * total:
    problems.append("sem a barra de título escura do módulo")
edits = sum(n for c, n in counts.items() if c[0] > 240 and c[1] > 240 and c[2] < 235)
if edits < 0.05 * total:
    problems.append("sem os campos amarelos do formulário")
if problems:
    sys.exit("; ".join(problems))
print(f"{width} x {height}, {len(counts)} cores")
EOF
)"; then
  fail "frota-screenshot.png não mostra o módulo aberto; veja $cache/last-screenshot.png."
fi
say "frota-screenshot.png mostra o módulo: $verdict."
say "passou em $(elapsed)."
