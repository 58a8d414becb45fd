#!/usr/bin/env bash
# Installs what the browser tests (label browser) need when it is missing: Debian's
# emscripten (builds the page), chromium (runs it), node and npm, then puppeteer-core as
# package-lock.json pins it (npm ci; it downloads no browser: the test drives Debian's).
# apt-get runs through sudo when not root.
set -uo pipefail
cd "$(dirname "$0")" || exit 1

missing=()
for package in emscripten chromium; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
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
fi

# puppeteer-core brings no browser: the test drives Debian's chromium.
npm ci --no-audit --no-fund
