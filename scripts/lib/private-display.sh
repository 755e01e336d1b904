# Sourced by scripts that run the whole player by hand (soak.sh, big-playlist.sh): an X display
# and a PulseAudio null sink of the script's own, so it runs beside the tests and a desktop.
# The caller's EXIT trap ends them through $xvfb and $sinkModule.

# vk2_start_display NAME FIRST LAST LOG: starts Xvfb on the first free display number in
# FIRST..LAST; sets $display and $xvfb. Fails with a message naming NAME.
vk2_start_display() {
  local name=$1 first=$2 last=$3 log=$4 n
  display=""
  for n in $(seq "$first" "$last"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      display=":$n"
      break
    fi
  done
  [ -n "$display" ] || { echo "$name: no free X display" >&2; return 1; }
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp +extension SHAPE >"$log" 2>&1 &
  xvfb=$!
  for _ in $(seq 1 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo -display "$display" >/dev/null 2>&1 || { echo "$name: Xvfb did not start" >&2; return 1; }
}

# vk2_start_sink SINK DESCRIPTION: loads a null sink named SINK; sets $sink and $sinkModule.
vk2_start_sink() {
  sink=$1
  sinkModule=$(pactl load-module module-null-sink "sink_name=$sink" \
    "sink_properties=device.description=$2")
}
