#!/usr/bin/env bash
# Fetches the Plus Jakarta Sans TTFs (OFL) into assets/fonts/. Runs again in no
# time once the files are there; a failed fetch leaves the app on the system font.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
dest="$root/assets/fonts"
pkg="@expo-google-fonts/plus-jakarta-sans@0.4.2"

if compgen -G "$dest/PlusJakartaSans_*.ttf" >/dev/null; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "fonts: npm not found, the app will use the system font" >&2
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && npm pack --silent "$pkg" >/dev/null 2>&1); then
  echo "fonts: could not fetch $pkg, the app will use the system font" >&2
  exit 0
fi
tar -xzf "$work"/*.tgz -C "$work"
mkdir -p "$dest"
find "$work/package" -name 'PlusJakartaSans_*.ttf' ! -name '*Italic*' -exec cp {} "$dest/" \;
find "$work/package" -maxdepth 1 -iname 'LICENSE*' -exec cp {} "$dest/" \;
