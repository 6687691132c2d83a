#!/bin/sh
# Runs a test in the X server xvfb-run started for it, under a window manager,
# as the app meets a desktop: the manager frames, focuses and closes windows,
# and input comes through the X server (xdotool), not as events sent to a widget.
set -eu
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT
i=0
until wmctrl -m >/dev/null 2>&1; do
  i=$((i + 1))
  if [ "$i" -ge 600 ]; then
    echo "no window manager came up on $DISPLAY" >&2
    exit 1
  fi
  sleep 0.05
done
QT_QPA_PLATFORM=xcb "$@"
