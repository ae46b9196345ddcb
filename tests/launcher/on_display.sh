#!/bin/sh
# Runs a test program of real windows (the launcher's, the programs') on a virtual X display of its
# own, on Qt's xcb platform; with LAUNCHER_TEST_WINDOW_MANAGER set, under a window manager
# (openbox), as on a technician's desktop. LAUNCHER_TEST_SCREEN names the screen's size and depth
# (1600x1000x24 unless set; 1366x768x24 is a laptop's).
#
# Xvfb picks a free display number itself and tells it once it is ready (-displayfd): tests started
# at once never race for one number, nor reach another test's display.
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "on_display.sh: Xvfb is not installed (scripts/setup installs it)" >&2
  exit 1
fi
if [ -n "${LAUNCHER_TEST_WINDOW_MANAGER:-}" ] && ! command -v openbox >/dev/null 2>&1; then
  echo "on_display.sh: openbox is not installed (scripts/setup installs it)" >&2
  exit 1
fi
dir=$(mktemp -d) || exit 1
xvfb=
wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  [ -n "$wm" ] && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Keys do not repeat (-r): a test types by taps, and on a loaded machine the server could take a
# key's press and its release far enough apart to repeat it (a second Return pressing the button the
# focus went to once the box it answered had gone).
Xvfb -r -displayfd 3 -screen 0 "${LAUNCHER_TEST_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
# Ready when the number is written: at most 30 s, however busy the machine.
tries=0
until grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null; do
  if ! kill -0 "$xvfb" 2>/dev/null || [ "$tries" -ge 600 ]; then
    echo "on_display.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done
DISPLAY=:$(cat "$dir/display")
export DISPLAY
export QT_QPA_PLATFORM=xcb

if [ -n "${LAUNCHER_TEST_WINDOW_MANAGER:-}" ]; then
  # The test starts once the window manager manages the screen (it runs its start-up command then):
  # a window shown while it is still taking the screen over may never be told it is exposed.
  # Its log goes to the display's folder, not to the user's home folder (~/.cache/openbox).
  XDG_CACHE_HOME="$dir" openbox --sm-disable --startup "touch $dir/wm-ready" >/dev/null 2>&1 &
  wm=$!
  tries=0
  until [ -e "$dir/wm-ready" ]; do
    if ! kill -0 "$wm" 2>/dev/null || [ "$tries" -ge 600 ]; then
      echo "on_display.sh: openbox did not start" >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
  done
fi
"$@"
status=$?
exit "$status"
