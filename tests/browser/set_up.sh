#!/usr/bin/env bash
# Installs what the browser tests (label browser) need when it is missing: Debian's
# emscripten (builds the page), chromium (runs it), node and npm, then puppeteer-core as
# package-lock.json pins it (npm ci; it downloads no browser: the test drives Debian's).
# apt-get runs through sudo when not root (tests/install_packages.sh).
set -uo pipefail
cd "$(dirname "$0")" || exit 1

# node and npm count when their commands are there, however they were installed.
packages=(emscripten chromium)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
../install_packages.sh "${packages[@]}" || exit 1

# puppeteer-core brings no browser: the test drives Debian's chromium. Without it (no way to
# the npm registry, say) the browser tests skip and say why, as where chromium is absent; the
# rest of the suite does not depend on it.
if ! npm ci --no-audit --no-fund; then
    echo "tests/browser/set_up.sh: npm ci failed: puppeteer-core is not installed, the browser tests will skip" >&2
fi
exit 0
