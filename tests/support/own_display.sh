#!/usr/bin/env bash
# own_display.sh <program> [args...]: runs a test that shows the game's window and moves the
# pointer on an X server of its own, so that it can run beside the other tests. Without a display
# in the run (none to test on) or without xvfb-run, the test runs as it is and decides itself. The
# server never resets: a test that starts the game again and again would otherwise leave it without
# a client between two starts, and a connection made as it reset (the test's own, looking for the
# next window) could be closed under it. The tests of a display that resets make one of their own.
if [ -n "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" "$@"
fi
exec "$@"
