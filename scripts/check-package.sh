#!/usr/bin/env bash
# Builds the .deb with the release preset and checks it as an installer would meet it: the files
# it holds (and what it must not hold), its declared dependencies against what the program and App
# link, the desktop entry and AppStream metadata, the icons and the manual page, that the program,
# extracted into a scratch root, prints its version and help without a display, and that lintian
# finds no error or warning that the package's overrides do not explain.
#   bash scripts/check-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "check-package: $*" >&2
  exit 1
}

cmake --preset release >/dev/null
cmake --build --preset release --target package

id=com.corvane.corvane-network
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
upstream=$(sed -n 's/^set(CORVANE_VERSION \([0-9.]*\))/\1/p' cmake/CorvaneVersion.cmake)
# The build number is a build setting: read what this build was configured with.
build=$(sed -n 's/^CORVANE_BUILD_NUMBER:STRING=\([0-9]*\)$/\1/p' build-release/CMakeCache.txt)
[ -n "$upstream" ] && [ -n "$build" ] || fail "cannot read the version from the build files"
deb="build-release/corvane-network_${upstream}+${build}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package at $deb"

echo "== $deb"
dpkg-deb --info "$deb"
listing=$(dpkg-deb --contents "$deb" | awk '{print $6}')
echo "$listing"

# What an installed copy needs, at these paths.
expected=(
  ./usr/bin/corvane-network
  "./usr/lib/$multiarch/corvane-network/libCorvaneApp.so"
  "./usr/share/applications/$id.desktop"
  "./usr/share/icons/hicolor/scalable/apps/$id.svg"
  "./usr/share/metainfo/$id.metainfo.xml"
  ./usr/share/man/man1/corvane-network.1.gz
  ./usr/share/doc/corvane-network/copyright
  ./usr/share/doc/corvane-network/changelog.gz
)
icon_sizes=(16 22 24 32 48 64 128 256 512)
for size in "${icon_sizes[@]}"; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$listing" || fail "missing from the package: $path"
done
# Development-only files never ship: the development server, headers, static libraries, tests.
if grep -E 'devserver|/include/|\.a$|/tst_|/certs/|\.key$' <<<"$listing"; then
  fail "the package holds development files (above)"
fi

[ "$(dpkg-deb --field "$deb" Version)" = "${upstream}+${build}" ] || fail "package version is not ${upstream}+${build}"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
program="$root/usr/bin/corvane-network"
library="$root/usr/lib/$multiarch/corvane-network/libCorvaneApp.so"

# The program finds App through its RUNPATH, relative to itself, never through the build tree.
runpath=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "\$ORIGIN/../lib/$multiarch/corvane-network" ] || fail "unexpected RUNPATH of the program: '$runpath'"
if readelf -d "$library" | grep -qE '\((RPATH|RUNPATH)\)'; then
  fail "App keeps a RUNPATH: $(readelf -d "$library" | grep -E 'RPATH|RUNPATH')"
fi
loaded=$(ldd "$program" | awk '/libCorvaneApp/ {print $3}')
[ "$(readlink -f "$loaded")" = "$(readlink -f "$library")" ] || fail "the program loads App from '$loaded'"

# Every library that the program and App link directly comes from a Debian package named in
# Depends (libraries those load in turn are their packages' own dependencies).
depends=$(dpkg-deb --field "$deb" Depends)
echo "== Depends: $depends"
declared=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/[[:space:]]//g' | sed '/^$/d' | sort -u)
owner_of() { # the package that installed $1; dpkg's records keep /lib and /usr/lib apart
  local real candidate
  real=$(readlink -f "$1")
  for candidate in "$1" "$real" "${1#/usr}" "${real#/usr}" "/usr$1" "/usr$real"; do
    dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1 && return 0
  done
  return 1
}
for file in "$program" "$library"; do
  resolved=$(ldd "$file")
  for needed in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [ "$needed" = libCorvaneApp.so ] && continue
    # "libx.so.1 => /path (addr)", or "/path/ld-linux...so.2 (addr)" for the dynamic loader
    path=$(awk -v lib="$needed" '$1 == lib && $2 == "=>" {print $3}
                                 substr($1, length($1) - length(lib)) == "/" lib {print $1}' <<<"$resolved")
    [ -n "$path" ] && [ "$path" != "not" ] || fail "$file needs $needed, which is not installed"
    owner=$(owner_of "$path") || fail "no Debian package provides $path"
    grep -qxF "$owner" <<<"$declared" || fail "$needed comes from $owner, which Depends does not name"
  done
done
# ... and each of them is a package Debian has.
for package in $declared; do
  apt-cache show "$package" >/dev/null 2>&1 || fail "Depends names $package, which the archive does not have"
done

desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
grep -q "<release version=\"$upstream\"" "$root/usr/share/metainfo/$id.metainfo.xml" \
  || fail "the metadata's release is not $upstream"

# Each icon is a PNG of the size its folder names (width and height from the PNG header).
for size in "${icon_sizes[@]}"; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  dimensions=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8}')
  [ "$dimensions" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dimensions"
done

# The manual page renders without a warning, under its name, and tells the options, the links and
# where the settings and the update folder live.
manpage="$root/usr/share/man/man1/corvane-network.1.gz"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manpage" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
lexgrog "$manpage" | grep -q ': "corvane-network - ' || fail "the manual page's NAME is not corvane-network"
manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$manpage")
for text in --help --version -platform corvane-network://ticket/T-1002 corvane-network://channel/103 \
  corvane-network://section/news XDG_CONFIG_HOME XDG_DATA_HOME "/update/"; do
  grep -qF -- "$text" <<<"$manual" || fail "the manual page does not mention $text"
done
# The copyright file is machine-readable (its syntax is lintian's to check, below).
head -1 "$root/usr/share/doc/corvane-network/copyright" \
  | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "the copyright file is not in the machine-readable format"

# --version and --help answer without a display (no DISPLAY, no WAYLAND_DISPLAY, no platform).
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version)
echo "== corvane-network --version: $version"
grep -qE "^Corvane Network ${upstream//./\\.} .*\(${build}\)$" <<<"$version" \
  || fail "--version printed '$version', expected version $upstream build $build"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help)
grep -q -- "--version" <<<"$help" || fail "--help does not list --version: $help"

# lintian: no error or warning, except those the package's overrides explain. Every override is
# preceded by a comment with its reason, and none outlives what it was for.
overrides="$root/usr/share/lintian/overrides/corvane-network"
if [ -f "$overrides" ]; then
  unexplained=$(awk '/^[[:space:]]*$/ {reason = 0; next}
                     /^[[:space:]]*#/ {reason = 1; next}
                     !reason {print} {reason = 0}' "$overrides")
  [ -z "$unexplained" ] || fail "lintian overrides without a comment that gives the reason: $unexplained"
fi
echo "== lintian"
report=$(lintian --display-info --show-overrides --fail-on error,warning "$deb" 2>&1) || {
  echo "$report"
  fail "lintian reports errors or warnings (above)"
}
echo "$report"
if grep -E '^[A-Z]: corvane-network.*: (unused-override|mismatched-override)' <<<"$report"; then
  fail "lintian overrides that match nothing (above): remove them"
fi

echo "check-package: $deb is sound"
