#!/usr/bin/env bash
# ./run FILE.xml: shows a markup file in a real window (the markup viewer, release tree). Without a display it
# says so at once, before anything is installed or built.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: ./run FILE.xml" >&2
    exit 2
fi
file=$(realpath -m -- "$1")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display to show $1 on: DISPLAY is not set (run it in a desktop session, or under an X server such as Xvfb)" >&2
    exit 3
fi
cd "$(dirname "$0")/.."
scripts/install-deps.sh
. scripts/release-tree.sh
build_release markup-view
exec build/src/markupview/markup-view "$file"
