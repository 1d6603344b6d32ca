#!/usr/bin/env bash
# Fails when a tracked C++ source or header is not formatted as .clang-format asks (clang-format 14,
# Debian 12's). Generated files live in the build trees, are not tracked and are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror; then
    echo "check-format: the files above are not formatted; run clang-format -i on them" >&2
    exit 1
fi
