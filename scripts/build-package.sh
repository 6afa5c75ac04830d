#!/usr/bin/env bash
# Builds the Debian package from a copy of the tree (so the clone keeps no build leftovers),
# lints it, and leaves tunedek_<version>_<arch>.deb in build-deb/. Fails when lintian reports an
# error or when debian/changelog names another version than the CMake project. With --try it
# then installs the package with apt-get, runs what it installed, and removes it again.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(tunedek VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packaged=$(dpkg-parsechangelog -S Version)
if [ "$version" != "$packaged" ]; then
  echo "debian/changelog says $packaged, CMakeLists.txt says $version" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tunedek-$version"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/tunedek-$version"
(cd "$work/tunedek-$version" && dpkg-buildpackage -us -uc -b -j"${JOBS:-6}")
deb=("$work"/tunedek_"$version"_*.deb)
lintian --fail-on error "${deb[0]}"
mkdir -p build-deb
cp "${deb[0]}" build-deb/
echo "build-deb/$(basename "${deb[0]}")"

[ "${1:-}" = "--try" ] || exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./build-deb/$(basename "${deb[0]}")"
trap 'DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq tunedek; rm -rf "$work"' EXIT
said=$(tunedek --version)
[[ $said == "tunedek $version - "* ]] || { echo "tunedek --version said: $said" >&2; exit 1; }
# No drive at all: the player says so and ends, without a terminal.
said=$(cd "$work" && TUNEDEK_CDROM= HOME="$work" tunedek)
[[ $said == *"No CD-ROM driver!"* ]] || { echo "tunedek without drives said: $said" >&2; exit 1; }
man -w tunedek charport >/dev/null
test -f /usr/share/applications/tunedek.desktop
echo "The package installs and runs."
