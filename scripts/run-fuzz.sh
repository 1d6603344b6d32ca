#!/usr/bin/env bash
# Builds the HNAP response parser's fuzz target with clang in its own tree and runs it for a
# bounded time over the seed responses in fuzz/corpus. Exits non-zero when the target crashes.
# RS_FUZZ_SECONDS (default 45) bounds the run; RS_FUZZ_BUILD names the build tree. The fuzzer's
# output goes to fuzz.log in the build tree: the terminal gets its summary, or the whole report when
# the target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/release-tree.sh
build=${RS_FUZZ_BUILD:-build-fuzz}
seconds=${RS_FUZZ_SECONDS:-45}
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ >/dev/null
build_quietly "$build" hnap_parse_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
log=$build/fuzz.log
echo "Fuzzing the HNAP response parser for $seconds s (its output: $log)"
# New inputs go to the scratch corpus; the seeds are only read.
status=0
"$build/hnap_parse_fuzz" -max_total_time="$seconds" -max_len=24000 -timeout=10 -rss_limit_mb=2048 \
    -dict="$build/generated/hnap/hnap.dict" -artifact_prefix="$build/" -print_final_stats=1 "$work" fuzz/corpus \
    >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    echo "The fuzz target failed (status $status); its report, without the progress lines:" >&2
    grep -v '^#[0-9]' "$log" >&2 || true
    exit "$status"
fi
# libFuzzer's closing lines: the inputs run and the final statistics.
grep -E '^(Done [0-9]+ runs|stat::)' "$log" || true
