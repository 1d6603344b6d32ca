# Sourced by ./run, ./test, scripts/show-markup.sh and scripts/run-fuzz.sh from the top folder: builds targets of
# the release tree `build` (no tests or benchmarks), or of another configured tree (build_quietly). CMake
# configures the release tree only when it is missing or was configured otherwise; afterwards the build
# itself reconfigures when a build file or the sources' list changed, so a tree that is current costs
# one quick no-op build. JOBS caps the build's parallel jobs (one per processor unless set).
build_release() {
  if ! [ -f build/build.ninja ] || [ "$(grep -cxE 'CMAKE_BUILD_TYPE:STRING=Release|RS_BUILD_TESTS:BOOL=OFF|RS_BUILD_BENCH:BOOL=OFF' \
    build/CMakeCache.txt 2>/dev/null)" != 3 ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DRS_BUILD_TESTS=OFF -DRS_BUILD_BENCH=OFF >/dev/null
  fi
  build_quietly build "$@"
}

# The build's parallel jobs: JOBS when it is set (a positive whole number), else one per processor.
build_jobs() {
  if [ -z "${JOBS:-}" ]; then
    nproc
  elif [[ $JOBS =~ ^[1-9][0-9]*$ ]]; then
    echo "$JOBS"
  else
    echo "JOBS takes a positive whole number, not \"$JOBS\"" >&2
    return 2
  fi
}

# Builds targets of a configured tree showing one progress line (redrawn in place on a terminal) and
# nothing at all when there is nothing to build. The build's own lines go to TREE/build-output.log; when
# the build fails, its messages (every line but the progress) go to standard error.
build_quietly() {
  local tree=$1 status=0 jobs
  shift
  jobs=$(build_jobs) || return
  cmake --build "$tree" -j "$jobs" --target "$@" 2>&1 | show_build_progress "$tree/build-output.log" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "The build failed (its whole output: $tree/build-output.log):" >&2
    grep -v '^\[[0-9]*/[0-9]*\] ' "$tree/build-output.log" >&2 || true
  fi
  return "$status"
}

# Reads the build's lines into the log; shows how far the build is.
show_build_progress() {
  local log=$1 line done=0 total steps=0 shown=
  exec {log_fd}>"$log"
  while IFS= read -r line; do
    printf '%s\n' "$line" >&"$log_fd"
    # "[3/540] Building ...". CMake checks the sources' folders on every build: that is no step of its own.
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]] || continue
    [[ $line == *"Re-checking globbed directories"* ]] && continue
    done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    steps=$((steps + 1))
    if [ -t 1 ]; then
      printf '\rBuilding: %s of %s steps' "$done" "$total"
      shown=yes
    elif [ "$steps" -eq 1 ]; then
      echo "Building ($total steps, the compiler's lines in $log)..."
    fi
  done
  [ -z "$shown" ] || printf '\n'
  exec {log_fd}>&-
}
