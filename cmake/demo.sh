#!/usr/bin/env bash
# ./run demo: starts the service tool and two emulated terminal windows connected to it,
# terminal 1 with a 16x2 display and 16 keys, terminal 2 with a 20x4 display and QWERTY keys.
# ZU_BUILD_DIR picks another build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${ZU_BUILD_DIR:-build}/bin"
for exe in ZuProgramas zuemu-gui; do
  if [ ! -x "$bin/$exe" ]; then
    echo "demo: $bin/$exe is missing; build first (./run builds everything)." >&2
    exit 1
  fi
done
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "demo: no graphical session (DISPLAY is not set); run it from a desktop." >&2
  exit 1
fi

# Port 1001 needs root; anybody else uses an unprivileged port. The demo listens on the
# loopback address only unless ZUCOMM_BIND says otherwise.
if [ -z "${ZUCOMM_PORT:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then ZUCOMM_PORT=1001; else ZUCOMM_PORT=5001; fi
fi
export ZUCOMM_PORT
export ZUCOMM_BIND="${ZUCOMM_BIND:-127.0.0.1}"

cat <<TEXT
Demo: ZuProgramas and two emulated terminals on 127.0.0.1, port $ZUCOMM_PORT.
  1. In ZuProgramas press "Iniciar Sistema": the terminals connect within a few seconds and
     appear in "Lista de Terminais Conectados" (TM1, TM2).
  2. Click keys in a terminal window (or type there): they appear in the key list and, with
     "Ecoa no Display", on that terminal's display.
  3. "Enviar para o Display" sends a text to the terminal whose number is in the top edit;
     "Programa de Configuração Remota" reads and writes its configuration record.
Close ZuProgramas to end the demo (the terminal windows close with it).
TEXT

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT INT TERM

"$bin/ZuProgramas" &
tool=$!
pids+=($tool)
# The terminals open in opposite corners of the screen (Qt's own -qwindowgeometry), so
# neither hides the other.
"$bin/zuemu-gui" --number 1 --lcd 16x2 --keyboard 16 --port "$ZUCOMM_PORT" -qwindowgeometry +0+0 &
pids+=($!)
"$bin/zuemu-gui" --number 2 --lcd 20x4 --keyboard qwerty --port "$ZUCOMM_PORT" -qwindowgeometry -0-0 &
pids+=($!)
wait "$tool" || true
