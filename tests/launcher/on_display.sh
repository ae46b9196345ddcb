#!/bin/sh
# Runs one of the launcher's test programs on the X display that xvfb-run has opened, on Qt's
# xcb platform; with LAUNCHER_TEST_WINDOW_MANAGER set, under a window manager (openbox), as on a
# technician's desktop.
export QT_QPA_PLATFORM=xcb
if [ -z "${LAUNCHER_TEST_WINDOW_MANAGER:-}" ]; then
  exec "$@"
fi
if ! command -v openbox >/dev/null 2>&1; then
  echo "on_display.sh: openbox is not installed (scripts/setup installs it)" >&2
  exit 1
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
