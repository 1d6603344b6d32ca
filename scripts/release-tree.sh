# Sourced by ./run and scripts/show-markup.sh from the top folder: builds targets of the release tree
# `build` (no tests or benchmarks). CMake configures the tree only when it is missing or was configured
# otherwise; afterwards the build itself reconfigures when a build file or the sources' list changed, so
# a tree that is current costs one quick no-op build.
build_release() {
  if ! [ -f build/build.ninja ] || [ "$(grep -cxE 'CMAKE_BUILD_TYPE:STRING=Release|RS_BUILD_TESTS:BOOL=OFF|RS_BUILD_BENCH:BOOL=OFF' \
    build/CMakeCache.txt 2>/dev/null)" != 3 ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DRS_BUILD_TESTS=OFF -DRS_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build build -j "$(nproc)" --target "$@"
}
