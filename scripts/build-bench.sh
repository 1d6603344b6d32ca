#!/usr/bin/env bash
# Builds benchmarks in their own release tree, build-bench (./run's and ./test's trees leave them out): the ones
# named, or every one (a program per bench/*.cpp). Like ./run and ./test it installs what is missing, JOBS caps the
# build's parallel jobs (one per processor unless set) and the build shows one line of progress, its own lines in
# build-bench/build-output.log.
#   scripts/build-bench.sh [NAME...]      e.g. hnap_parse_bench; then run build-bench/bench/NAME
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/release-tree.sh
# A wrong JOBS ends here, before anything is installed or configured.
build_jobs >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for file in bench/*.cpp; do
    names+=("$(basename "$file" .cpp)")
  done
fi
scripts/install-deps.sh
if ! [ -f build-bench/build.ninja ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
build_quietly build-bench "${names[@]}"
