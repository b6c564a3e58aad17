#!/usr/bin/env bash
# Fetches the Debian source packages of libogg and libvorbis into <folder>/libogg and <folder>/libvorbis, with
# Debian's patches applied: the versions given (the Windows build pins them), else the ones the machine has
# installed (the fuzz build). <folder>/versions records what was fetched; another version fetches again.
# The source index is downloaded into a private apt state under <folder>, so the machine's apt configuration
# is left untouched. Exits non-zero when the sources cannot be had; the fuzz build then falls back to the
# installed libraries.
set -euo pipefail
dest=${1:?usage: fetch.sh <folder> [libogg version] [libvorbis version]}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

version_of() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true; }
ogg_version=${2:-$(version_of libogg-dev)}
vorbis_version=${3:-$(version_of libvorbis-dev)}
wanted="libogg=$ogg_version libvorbis=$vorbis_version"
if [ -f "$dest/libogg/src/framing.c" ] && [ -f "$dest/libvorbis/lib/vorbisfile.c" ] &&
   { [ $# -lt 2 ] || [ "$(cat "$dest/versions" 2>/dev/null)" = "$wanted" ]; }; then
  exit 0
fi
command -v apt-get >/dev/null && command -v dpkg-source >/dev/null || { echo "fetch.sh: apt-get and dpkg-source are needed" >&2; exit 1; }
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

state="$dest/apt"
rm -rf "$state"
mkdir -p "$state/lists/partial" "$state/download"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
{
  echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename main"
  echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main"
} > "$state/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/none"
          -o "Dir::State::Lists=$state/lists" -o "APT::Sandbox::User=root" -qq)
apt-get "${apt_opts[@]}" update >/dev/null

pick() {  # pick <source package> <installed version>: the installed version when the archive has it
  if [ -n "$2" ]; then echo "$1=$2"; else echo "$1"; fi
}
(cd "$state/download" && apt-get "${apt_opts[@]}" source --download-only \
   "$(pick libogg "$ogg_version")" "$(pick libvorbis "$vorbis_version")" >/dev/null)

rm -rf "$dest/libogg" "$dest/libvorbis"
# apt has checked the downloaded files against the signed archive index; no second signature check here.
dpkg-source --no-check -x "$(ls "$state"/download/libogg_*.dsc | head -n 1)" "$dest/libogg" >/dev/null
dpkg-source --no-check -x "$(ls "$state"/download/libvorbis_*.dsc | head -n 1)" "$dest/libvorbis" >/dev/null
rm -rf "$state" "$dest"/*.orig.tar.* "$dest"/*.debian.tar.*
echo "$wanted" > "$dest/versions"
echo "fetch.sh: libogg and libvorbis sources in $dest"
