#!/usr/bin/env bash
# Starts the player in this terminal on the demo disc, with the demo library copied to a
# folder of the user's, so what the player writes never lands in the source tree.
set -euo pipefail
binary=$1
library=$2
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$library"
if [ -d "$here/demo/library" ]; then
  for f in "$here"/demo/library/*; do
    [ -e "$f" ] || continue
    [ -e "$library/$(basename "$f")" ] || cp "$f" "$library/"
  done
fi
export TUNEDEK_CDROM="${TUNEDEK_CDROM-demo}"
export TUNEDEK="${TUNEDEK:-$library}"
exec "$binary" "${@:3}"
