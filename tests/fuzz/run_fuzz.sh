#!/usr/bin/env bash
# Runs each picture fuzzer for SECONDS seconds, one after the other, starting from the seeds in
# corpus/ and with the markers in NAME.dict. Builds nothing: build the targets first (see
# CMakeLists.txt beside this script).
#
#   tests/fuzz/run_fuzz.sh BUILD_DIR SECONDS
#
# Prints the random seed it uses; FUZZ_SEED=N repeats a run with the same seed. Fails on any
# crash, hang (10 s per input), leak, exit of the target or memory use past 2 GiB; the input that
# did it is kept in BUILD_DIR/fuzz-findings/TARGET/. New inputs found along the way go to a
# temporary folder, so the checked-in seeds stay as they are.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
seed=${FUZZ_SEED:-$(( (RANDOM << 15 | RANDOM) + 1 ))}
echo "fuzz seed: $seed (repeat with FUZZ_SEED=$seed)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
for name in jpeg bmp; do
    target=$build/tests/fuzz/fuzz_$name
    if [ ! -x "$target" ]; then
        echo "missing $target: configure with -DCMAKE_CXX_COMPILER=clang++ -DTEILOMAT_BUILD_FUZZ=ON and build fuzz_$name" >&2
        exit 2
    fi
    findings=$build/fuzz-findings/fuzz_$name
    mkdir -p "$work/$name" "$findings"
    log=$work/$name.log
    status=0
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -seed="$seed" \
        -dict="$here/$name.dict" -print_final_stats=1 -artifact_prefix="$findings/" \
        "$work/$name" "$here/corpus/$name" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$status" -ne 0 ] || grep -q -e 'ERROR: libFuzzer' -e 'ERROR: AddressSanitizer' \
        -e 'ERROR: LeakSanitizer' -e 'runtime error:' -e 'FUZZ_CHECK failed' "$log"; then
        echo "fuzz_$name: FAILED (exit $status) after ${runs:-?} runs; findings in $findings" >&2
        grep -m 20 -e 'ERROR' -e 'runtime error' -e 'FUZZ_CHECK' -e 'Test unit written' \
            -e 'SUMMARY' "$log" >&2 || true
        cp "$log" "$findings/last-run.log"
        failed=1
    else
        echo "fuzz_$name: ok, ${runs:-?} runs in ${seconds} s, $(find "$work/$name" -type f | wc -l) new inputs"
    fi
done
exit "$failed"
