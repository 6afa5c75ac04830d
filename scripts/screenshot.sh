#!/usr/bin/env bash
# Makes docs/karaoke.png from a real run: the player on the demo disc in a private tmux, track 1
# playing in the karaoke view (F4), the terminal's cells drawn by render-capture.py.
#   scripts/screenshot.sh [BINARY]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$here/build/tunedek}
work=$(mktemp -d)
socket="$work/tmux"
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/library" "$work/run"
cp "$here"/demo/library/* "$work/library/"
tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work' && env TERM=xterm-256color LANG=C.UTF-8 TUNEDEK_CDROM=demo TUNEDEK='$work/library' \
   XDG_CONFIG_HOME='$work/config' XDG_RUNTIME_DIR='$work/run' TUNEDEK_AUDIO=null TUNEDEK_DRIVE_IDLE=1 \
   TUNEDEK_LOOKUP=off TUNEDEK_MPRIS=off '$binary'"
sleep 2
tmux -S "$socket" send-keys F4
sleep 1
tmux -S "$socket" send-keys p
# Into the song, where the large line is half sung.
sleep "${SCREENSHOT_SECONDS:-14}"
tmux -S "$socket" capture-pane -e -p > "$work/capture.txt"
python3 "$here/scripts/render-capture.py" "$work/capture.txt" "$here/docs/karaoke.png" 1
tmux -S "$socket" send-keys M-x
sleep 1
echo "docs/karaoke.png"
