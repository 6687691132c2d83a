#!/bin/sh
# Runs a test in an X server of its own, under a window manager, as the app
# meets a desktop: the manager frames, focuses and closes windows, and input
# comes through the X server (xdotool), not as events sent to a widget.
#
# The server picks its display itself (-displayfd) and tells it once it
# listens: a display chosen beforehand from the lock files (xvfb-run -a) can
# be taken by another suite's server between the look and the start, and the
# two tests then meet on one display.
set -eu
dir=$(mktemp -d)
server=
wm=
cleanup() {
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkfifo "$dir/display"
# Its notes on the displays it found taken are kept unless it fails.
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
# The server writes its display's number once it takes connections; an end
# of the pipe with no number is a server that did not start.
if ! read -r display <"$dir/display" || [ -z "$display" ]; then
  cat "$dir/server.log" >&2
  echo "the X server did not start" >&2
  exit 1
fi
export DISPLAY=":$display"

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
i=0
until wmctrl -m >/dev/null 2>&1; do
  i=$((i + 1))
  if [ "$i" -ge 600 ]; then
    echo "no window manager came up on $DISPLAY" >&2
    exit 1
  fi
  sleep 0.05
done
rc=0
QT_QPA_PLATFORM=xcb "$@" || rc=$?
exit "$rc"
