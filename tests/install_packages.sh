#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not installed yet: one
# "Installing: ..." line, then apt-get update (a fresh machine has empty package lists) and
# apt-get install, through sudo when not root. Does nothing when every package is there.
#
# usage: tests/install_packages.sh package...
# Exit status: 0, or 1 when a package could not be installed.
set -uo pipefail

missing=()
for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        as_root=(sudo)
    else
        echo "not root and no sudo: cannot install ${missing[*]}" >&2
        exit 1
    fi
fi
"${as_root[@]}" apt-get update || exit 1
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}" || exit 1
