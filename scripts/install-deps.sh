#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail
packages=(g++ clang cmake make pkg-config libgtest-dev libasound2-dev libpulse-dev libsoxr-dev libsndfile1-dev
          libmpg123-dev libzip-dev zlib1g-dev libcdio-dev libcdio-paranoia-dev libvterm-dev tmux screen
          libtag1-dev libdiscid-dev libcurl4-openssl-dev nlohmann-json3-dev pulseaudio pulseaudio-utils
          libclang-rt-14-dev libfuzzer-14-dev libsystemd-dev dbus playerctl console-setup-linux
          libavformat-dev libavcodec-dev libavutil-dev libswresample-dev ffmpeg wavpack opus-tools
          scdoc dpkg-dev debhelper lintian man-db
          libutf8proc-dev libuchardet-dev unifont)
# The benchmarks also run the peers they are measured against, and perf where it works.
if [ "${1:-}" = "--bench" ]; then
  packages+=(cmus mpv linux-perf)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
