#!/usr/bin/env bash
# A soak of the whole player: it plays a list of short generated songs, goes to the next song
# every few seconds through velkora2-ctl, and samples its resident memory, so that what grows
# with the number of songs played shows. Not part of CI; an hour is the run it is meant for.
#
#   bash scripts/soak.sh [SECONDS]        (default 3600)
#
# Environment:
#   VK2_SOAK_SWITCH   seconds between two songs (default 2)
#   VK2_SOAK_SAMPLE   seconds between two memory samples (default 10)
#   VK2_SOAK_SONGS    how many songs to generate (default 12; the playlist repeats)
#   VK2_SOAK_OUT      folder for the samples, the player's output and the songs (default: a new
#                     folder under ${TMPDIR:-/tmp})
#   VK2_PLAYER_BUILD  the build to run (default build-player/, built as run-player.sh builds it)
#   VK2_SOAK_PREFIX   a command the player runs under, e.g. "heaptrack -o OUT/heap"
#
# The player runs on an X display of its own (Xvfb) and plays into a PulseAudio null sink of
# its own on the session's server (started as the test services start it when none answers);
# its settings, state and runtime folders are private to the run, so a player the user runs
# is left alone. The samples go to OUT/rss.csv (seconds, songs switched, VmRSS kB, VmHWM kB);
# the end prints the growth over the run and over its second half, per hundred songs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
duration=${1:-3600}
switchEvery=${VK2_SOAK_SWITCH:-2}
sampleEvery=${VK2_SOAK_SAMPLE:-10}
songCount=${VK2_SOAK_SONGS:-12}
build=${VK2_PLAYER_BUILD:-$root/build-player}
out=${VK2_SOAK_OUT:-$(mktemp -d "${TMPDIR:-/tmp}/vk2-soak.XXXXXX")}
mkdir -p "$out"
out=$(cd "$out" && pwd)

for tool in Xvfb xdpyinfo pactl python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "soak: $tool not found" >&2; exit 1; }
done

if [ ! -x "$build/bin/velkora2" ] || [ ! -x "$build/bin/velkora2-ctl" ]; then
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVK2_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" -j "${VK2_JOBS:-$(nproc)}"
fi

# The sound server, as the test services start it.
# shellcheck source=services.d/audio.sh
. "$root/scripts/services.d/audio.sh"
server=$(pactl info | sed -n 's/^Server String: //p')

player=""
xvfb=""
sinkModule=""
cleanup() {
  if [ -n "$player" ] && kill -0 "$player" 2>/dev/null; then
    kill "$player" 2>/dev/null || true
    for _ in $(seq 1 300); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$player" 2>/dev/null || true
  fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if [ -n "$sinkModule" ]; then pactl unload-module "$sinkModule" >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

. "$root/scripts/lib/private-display.sh"
vk2_start_display soak 140 199 "$out/xvfb.log" || exit 1
vk2_start_sink vk2_soak_$$ Velkora2-Soak

# Short songs of a few seconds each, every one different (rate, channels, tone, length), so that
# each switch opens a new file and often a new format.
mkdir -p "$out/songs"
python3 - "$out/songs" "$songCount" <<'EOF'
import math, struct, sys, wave
folder, count = sys.argv[1], int(sys.argv[2])
rates = [44100, 48000, 22050, 32000]
for i in range(count):
    rate, channels = rates[i % len(rates)], 1 + i % 2
    seconds = 3 + i % 3
    freq = 220.0 * (1 + i % 7)
    frames = bytearray()
    for n in range(rate * seconds):
        s = int(8000 * math.sin(2 * math.pi * freq * n / rate))
        frames += struct.pack('<h', s) * channels
    with wave.open(f"{folder}/song{i:02d}.wav", 'wb') as w:
        w.setnchannels(channels); w.setsampwidth(2); w.setframerate(rate)
        w.writeframes(bytes(frames))
EOF

# Private settings, state and runtime folders; the sound server is named outright, as its
# socket lies under the session's runtime folder.
home="$out/home"
mkdir -p "$home/config" "$home/state" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" PULSE_SERVER="$server" PULSE_SINK="$sink"
export DISPLAY="$display" VK2_NONINTERACTIVE=1

# shellcheck disable=SC2086
${VK2_SOAK_PREFIX:-} "$build/bin/velkora2" "$out"/songs/*.wav >"$out/player.log" 2>&1 &
player=$!
ctl() { "$build/bin/velkora2-ctl" copydata "$1" >/dev/null 2>&1; }
# The player answers once its window is up.
for _ in $(seq 1 300); do
  ctl "-repeat all" && break
  kill -0 "$player" 2>/dev/null || { echo "soak: the player ended; see $out/player.log" >&2; exit 1; }
  sleep 0.1
done
ctl "-play" || { echo "soak: the player does not answer" >&2; exit 1; }

# Under a prefix (heaptrack, valgrind) the process measured is the player itself.
pid=$player
for _ in $(seq 1 50); do
  child=$(pgrep -P "$player" -x velkora2 || true)
  [ -n "$child" ] && { pid=$child; break; }
  [ -z "${VK2_SOAK_PREFIX:-}" ] && break
  sleep 0.1
done

rss() { awk '/^VmRSS:/ {r=$2} /^VmHWM:/ {h=$2} END {print r "," h}' "/proc/$pid/status"; }
echo "seconds,switches,rss_kb,hwm_kb" >"$out/rss.csv"
start=$(date +%s)
switches=0
nextSample=0
echo "soak: player $pid on $display, sink $sink, $duration s; samples in $out/rss.csv"
while :; do
  now=$(($(date +%s) - start))
  [ "$now" -ge "$duration" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "soak: the player ended after $now s" >&2; exit 1; }
  if [ "$now" -ge "$nextSample" ]; then
    echo "$now,$switches,$(rss)" >>"$out/rss.csv"
    nextSample=$((now + sampleEvery))
  fi
  asked=$(date +%s)
  ctl "-seeknext" && switches=$((switches + 1))
  # The interval runs from one request to the next, however long the player takes to answer.
  left=$((asked + switchEvery - $(date +%s)))
  if [ "$left" -gt 0 ]; then sleep "$left"; fi
done
echo "$(($(date +%s) - start)),$switches,$(rss)" >>"$out/rss.csv"

python3 - "$out/rss.csv" <<'EOF'
import csv, sys
rows = [(int(r['seconds']), int(r['switches']), int(r['rss_kb'])) for r in csv.DictReader(open(sys.argv[1]))]
def slope(part):
    n = len(part)
    if n < 2: return 0.0
    mx = sum(s for _, s, _ in part) / n; my = sum(m for _, _, m in part) / n
    den = sum((s - mx) ** 2 for _, s, _ in part)
    return 100 * sum((s - mx) * (m - my) for _, s, m in part) / den if den else 0.0
first, last = rows[0], rows[-1]
half = [r for r in rows if r[0] >= last[0] / 2]
print(f"soak: {last[0]} s, {last[1]} songs switched")
print(f"soak: RSS {first[2] / 1024:.1f} MB at the start, {max(m for _, _, m in rows) / 1024:.1f} MB at most, {last[2] / 1024:.1f} MB at the end")
print(f"soak: growth {slope(rows):.1f} kB per 100 songs over the run, {slope(half):.1f} kB per 100 songs over its second half")
EOF
