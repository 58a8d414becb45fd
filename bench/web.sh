#!/bin/sh
# Times the inspector page opening the largest story of the corpus in its disassembly view, in
# headless chromium: from the file being taken to the listing painted (zdisasm in the worker,
# the listing's link index, the first screen of lines), median of several openings, beside
# the native zdisasm on the same story. Target: well under 2 seconds.
#
# usage: bench/web.sh [page-dir] [corpus-dir] [runs]
#   defaults: build-web/page, ../shared/corpus (both relative to the source root), 7
# Needs the page built (README, "The web page"), chromium, and npm ci in tests/browser.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
page=${1:-$root/build-web/page}
corpus=${2:-$root/../shared/corpus}
runs=${3:-7}

. "$root/bench/common.sh"
require_inputs "$page"
require_inputs "$corpus"
require_runs "$runs"
if [ ! -d "$root/tests/browser/node_modules/puppeteer-core" ]; then
    echo "puppeteer-core not installed: run npm ci in tests/browser" >&2
    exit 1
fi
story=$(ls -S "$corpus"/*.z[1-8] | head -n 1)
exec node "$root/bench/web_page.mjs" "$page" "$story" "$runs"
