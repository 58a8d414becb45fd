#!/usr/bin/env bash
# Sets up a Debian machine for the tests and runs the whole suite: installs the Debian
# packages the build and the tests use when they are missing (apt-get, through sudo when not
# root), then configures the folder build, builds everything and runs every test.
#
# usage: tests/run_all.sh [cmake-option...]
#   The options go to the configure step, such as the folders of real files for the tests
#   that use them: -DZTOOLS_CORPUS_DIR=<story files> -DZTOOLS_PICTURES_DIR=<picture files>.
#   ZTOOLS_EXTRA_PACKAGES: more Debian packages to install along (.ci/run adds the fuzz
#   targets' compiler); ZTOOLS_JOBS: parallel jobs for the build and the tests (default: the
#   number of processors).
# Exit status: ctest's, or that of the step that failed.
set -uo pipefail

cd "$(dirname "$0")/.." || exit 1

# Debian package for each thing the build and the tests use: GoogleTest, Inform 6 for the
# test games, Pillow to decode the GIF files picconv writes, groff and man for the manual
# page checks.
packages=(cmake g++ make libgtest-dev inform6-compiler inform6-library python3-pil groff-base man-db)
read -r -a extra <<<"${ZTOOLS_EXTRA_PACKAGES:-}"
tests/install_packages.sh "${packages[@]}" "${extra[@]}" || exit 1

jobs=${ZTOOLS_JOBS:-$(nproc)}
cmake -S . -B build "$@" && cmake --build build -j "$jobs" \
    && ctest --test-dir build --output-on-failure -j "$jobs"
