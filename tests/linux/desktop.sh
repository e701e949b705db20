#!/usr/bin/env bash
# Runs a command inside a private headless desktop: Xvfb on a free display, a D-Bus session, the
# accessibility bus, openbox and xcompmgr. Every process started here is stopped by its PID on exit.
# Usage: desktop.sh COMMAND [ARGS...]; the exit status is the command's.
set -u

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

started=()
workdir=$(mktemp -d /tmp/tarvolen-desktop.XXXXXX)

# Stops a process and everything below it, children first, by PID.
stop_tree() {
  local pid=$1 child
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do
    stop_tree "$child"
  done
  kill -TERM "$pid" 2>/dev/null
}

cleanup() {
  local i pid
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    pid=${started[$i]}
    stop_tree "$pid"
  done
  for pid in "${started[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null
  done
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Polls a command until it succeeds or the deadline (seconds) passes.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $end ]; then return 1; fi
    sleep 0.05
  done
}

# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" &
started+=($!)
if ! wait_for 20 test -s "$workdir/display"; then
  echo "desktop.sh: Xvfb did not start" >&2
  cat "$workdir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$workdir/display")"

export XDG_RUNTIME_DIR="$workdir/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME="$workdir/home"
mkdir -p "$HOME"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE

dbus-daemon --session --fork --nopidfile --print-address=4 --print-pid=5 \
  4>"$workdir/bus-address" 5>"$workdir/bus-pid"
if ! wait_for 10 test -s "$workdir/bus-pid"; then
  echo "desktop.sh: the D-Bus session did not start" >&2
  exit 1
fi
started+=($(head -n1 "$workdir/bus-pid"))
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$workdir/bus-address")

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$workdir/atspi.log" 2>&1 &
started+=($!)
if ! wait_for 20 gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.a11y.Bus.GetAddress; then
  echo "desktop.sh: the accessibility bus did not start" >&2
  exit 1
fi

# Openbox names itself on the root window before it has finished starting, and a window mapped
# in between may never be managed: its start-up command says when it is ready.
openbox --startup "touch $workdir/openbox-ready" >"$workdir/openbox.log" 2>&1 &
started+=($!)
if ! wait_for 20 test -e "$workdir/openbox-ready" ||
  ! wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'; then
  echo "desktop.sh: openbox did not start" >&2
  exit 1
fi

# A desktop session announces the bus on the root window as well; Qt 5 registers its applications
# only when it finds the bus there. Set while openbox holds the server, which forgets the root
# window's properties when its last client leaves.
atspi_address=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.a11y.Bus.GetAddress | sed -E "s/^\('(.*)',\)$/\1/")
xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$atspi_address"

xcompmgr >"$workdir/xcompmgr.log" 2>&1 &
started+=($!)
# Tests that need a desktop without a compositor stop this one by its PID.
export TARVOLEN_COMPOSITOR_PID=$!

"$@" &
command_pid=$!
started+=($command_pid)
wait "$command_pid"
exit $?
