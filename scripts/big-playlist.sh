#!/usr/bin/env bash
# The whole player with a very large playlist: it loads a generated PLS file of ENTRIES entries
# given on its command line, quits (saving the list it keeps), starts again (restoring that
# list) and quits again. Throughout, the window is asked the default playlist's count every
# 100 ms through velkora2-ctl; the answer comes from the GUI thread, so the time an answer takes
# is the time the window does not answer. Not part of CI: a figure for the README.
#
#   bash scripts/big-playlist.sh [ENTRIES]          (default 1000000)
#
# Environment:
#   VK2_PLAYER_BUILD  the build to run (default build-release/; a Release build)
#   VK2_BIG_OUT       folder for the files and the player's output (default: a new folder)
#   VK2_BIG_RUNS      the runs, of "load" and "restore" (default both); "restore" alone
#                     restores the list kept by an earlier run into the same VK2_BIG_OUT
#
# Prints, for each start: the time to the first answer (the window is up and answers), the
# time to the full count, the longest the window left a question unanswered after its first
# answer, and the time from the request to quit to the process's end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
entries=${1:-1000000}
build=${VK2_PLAYER_BUILD:-$root/build-release}
out=${VK2_BIG_OUT:-$(mktemp -d "${TMPDIR:-/tmp}/vk2-big.XXXXXX")}
mkdir -p "$out"
out=$(cd "$out" && pwd)

for tool in Xvfb xdpyinfo pactl python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "big-playlist: $tool not found" >&2; exit 1; }
done
[ -x "$build/bin/velkora2" ] && [ -x "$build/bin/velkora2-ctl" ] ||
  { echo "big-playlist: no player in $build" >&2; exit 1; }

# shellcheck source=services.d/audio.sh
. "$root/scripts/services.d/audio.sh"
server=$(pactl info | sed -n 's/^Server String: //p')

player=""
xvfb=""
sinkModule=""
cleanup() {
  if [ -n "$player" ] && kill -0 "$player" 2>/dev/null; then kill -9 "$player" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if [ -n "$sinkModule" ]; then pactl unload-module "$sinkModule" >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

. "$root/scripts/lib/private-display.sh"
vk2_start_display big-playlist 200 259 "$out/xvfb.log" || exit 1
vk2_start_sink vk2_big_$$ Velkora2-Big

runs=${VK2_BIG_RUNS:-load restore}
home="$out/home"
case " $runs " in
  *" load "*) rm -rf "$home" ;;
  *) [ -s "$home/config/velkora2/Velkora.xpl" ] ||
    { echo "big-playlist: no kept playlist in $home to restore" >&2; exit 1; } ;;
esac
mkdir -p "$home/config/velkora2" "$home/state" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" PULSE_SERVER="$server" PULSE_SINK="$sink"
export DISPLAY="$display" VK2_NONINTERACTIVE=1
# The list is kept between runs.
cat >"$home/config/velkora2/prefs.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<preferences version="1">
<section name="Velkora"><section name="PlaylistServer">
<value name="saveplaylist" type="string">true</value>
</section></section>
</preferences>
EOF

[ -s "$out/big.pls" ] || python3 - "$out/big.pls" "$entries" <<'EOF'
import sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, 'w') as f:
    f.write('[playlist]\n')
    for i in range(1, n + 1):
        f.write(f'File{i}=/music/Artist {i % 997}/Album {i % 89}/{i:07d} Track.mp3\n')
        f.write(f'Title{i}=Song {i}\nLength{i}={60 + i % 400}\n')
    f.write(f'NumberOfEntries={n}\nVersion=2\n')
EOF

# One run: starts the player with the arguments given, asks the count until it is `entries`
# (or 600 s pass), then asks it to quit (SIGTERM) and waits for its end.
run() {
  local label=$1
  shift
  local log="$out/$label.csv"
  local start now answered count took
  start=$(date +%s%N)
  "$build/bin/velkora2" "$@" >"$out/$label.log" 2>&1 &
  player=$!
  echo "ms,count,answer_ms" >"$log"
  while :; do
    now=$(date +%s%N)
    [ $(((now - start) / 1000000)) -gt 600000 ] && { echo "big-playlist: $label: no full count" >&2; break; }
    kill -0 "$player" 2>/dev/null || { echo "big-playlist: $label: the player ended" >&2; exit 1; }
    if count=$("$build/bin/velkora2-ctl" msg 0x9004 2>/dev/null); then
      answered=$(date +%s%N)
      took=$(((answered - now) / 1000000))
      echo "$(((answered - start) / 1000000)),$count,$took" >>"$log"
      [ "$count" -ge "$entries" ] && break
    fi
    sleep 0.1
  done
  local quit
  quit=$(date +%s%N)
  # SIGTERM quits the player as closing its window does.
  kill -TERM "$player"
  for _ in $(seq 1 1200); do kill -0 "$player" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$player" 2>/dev/null; then
    echo "big-playlist: $label: no end within 60 s of quit" >&2
    kill -9 "$player"
  fi
  wait "$player" 2>/dev/null || true
  local ended
  ended=$(date +%s%N)
  player=""
  python3 - "$log" "$label" "$entries" $(((ended - quit) / 1000000)) <<'EOF'
import csv, sys
log, label, n, exit_ms = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rows = [(int(r['ms']), int(r['count']), int(r['answer_ms'])) for r in csv.DictReader(open(log))]
if not rows:
    print(f"{label}: the window never answered"); sys.exit()
first = rows[0][0]
full = next((ms for ms, c, _ in rows if c >= n), None)
moving = [ms for ms, c, _ in rows if 0 < c < n]
worst = max(a for _, _, a in rows[1:]) if len(rows) > 1 else rows[0][2]
print(f"{label}: window answers after {first / 1000:.2f} s; "
      f"count first above 0 at {(moving[0] if moving else full or 0) / 1000:.2f} s; "
      f"full count ({n}) at {full / 1000 if full else float('nan'):.2f} s; "
      f"longest answer {worst / 1000:.2f} s over {len(rows)} questions; exit {exit_ms / 1000:.2f} s")
EOF
}

cd "$out"
case " $runs " in
  *" load "*)
    run load "$out/big.pls"
    [ -s "$home/config/velkora2/Velkora.xpl" ] || echo "big-playlist: no kept playlist was saved" >&2
    ;;
esac
case " $runs " in *" restore "*) run restore ;; esac
