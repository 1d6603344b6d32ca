#!/usr/bin/env bash
# ./run FILE.xml [--language de|en|he]: shows a markup file in a real window (the markup viewer, release tree).
# A page of the wizard's own (resources/markup) shows as the build makes it: the build's copy with the texts of
# the Mac's language (English unless --language names another, as for a set-up run), its pictures and its
# direction. Without a display it says so at once, before anything is installed or built.
set -euo pipefail
usage() {
    echo "usage: ./run FILE.xml [--language de|en|he]" >&2
    exit 2
}
[ $# -eq 1 ] || [ $# -eq 3 ] || usage
lcid=1033
if [ $# -eq 3 ]; then
    [ "$2" = --language ] || usage
    case $3 in
    en) lcid=1033 ;;
    de) lcid=1031 ;;
    he) lcid=1037 ;;
    *)
        echo "run: --language takes de, en or he, not \"$3\"" >&2
        exit 2
        ;;
    esac
fi
file=$(realpath -m -- "$1")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display to show $1 on: DISPLAY is not set (run it in a desktop session, or under an X server such as Xvfb)" >&2
    exit 3
fi
cd "$(dirname "$0")/.."
scripts/install-deps.sh
. scripts/release-tree.sh
if [ "$(dirname -- "$file")" = "$(pwd -P)/resources/markup" ]; then
    # The build localizes the wizard's markup and draws its pictures into build/resources.
    build_release markup-view markup pictures
    exec build/src/markupview/markup-view --resources "$PWD/build/resources" --lcid "$lcid" "$file"
fi
build_release markup-view
exec build/src/markupview/markup-view "$file"
