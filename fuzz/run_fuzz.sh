#!/usr/bin/env bash
# Runs the libFuzzer targets built in BUILD_DIR/fuzz, each for FUZZ_SECONDS (default 60), one
# after the other, or FUZZ_JOBS (default 1) at a time. Each starts from a working copy of its
# seed corpus under BUILD_DIR/fuzz-work/<target>/corpus, so the committed corpus stays as it is;
# whatever a target finds (crash-*, oom-*, timeout-*, leak-*) is left in
# BUILD_DIR/fuzz-work/<target>/artifacts and listed at the end. Fork mode keeps a target going
# past an input that runs out of memory or time, so one known fault does not end the session;
# a crash does end it. Exits 1 when a target crashed or leaked, 0 otherwise (inputs that ran out
# of memory or time are listed all the same).
#
# usage: run_fuzz.sh BUILD_DIR [TARGET...]    (default: every target)
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$(cd "$1" && pwd)
shift
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(numbers free_form fixed_columns tides_in grd tdb designs)
SECONDS_EACH=${FUZZ_SECONDS:-60}
JOBS=${FUZZ_JOBS:-1}

# Inputs kept small so that every run is quick.
max_len() {
    case $1 in
        numbers) echo 128 ;;
        free_form | fixed_columns) echo 1024 ;;
        tides_in) echo 2048 ;;
        grd | tdb) echo 4096 ;;
        designs) echo 8192 ;;
    esac
}

fuzz_one() {
    local target=$1 work=$BUILD/fuzz-work/$1
    mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
    cp -n "$HERE/corpus/$target"/* "$work/corpus/" 2>/dev/null || true
    (cd "$work" && TMPDIR=$work/tmp "$BUILD/fuzz/fuzz_$target" "$work/corpus" -dict="$HERE/records.dict" \
        -fork=1 -ignore_ooms=1 -ignore_timeouts=1 -max_total_time="$SECONDS_EACH" \
        -max_len="$(max_len "$target")" -timeout=10 -malloc_limit_mb=512 -rss_limit_mb=2048 \
        -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1) || true
    rm -rf "$work/tmp"/tides_fuzz_designs_* 2>/dev/null || true
    echo "fuzz_$target: $(grep -c . <(ls "$work/corpus")) inputs in its corpus, log in $work/log"
}

running=0
for target in "${TARGETS[@]}"; do
    [ -x "$BUILD/fuzz/fuzz_$target" ] || { echo "no fuzz target $target in $BUILD/fuzz" >&2; exit 2; }
    fuzz_one "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

found=$(find "$BUILD/fuzz-work" -path '*/artifacts/*' -type f | sort)
if [ -z "$found" ]; then
    echo "no findings"
    exit 0
fi
echo "findings:"
echo "$found"
! grep -q -E '/(crash|leak)-[^/]*$' <<<"$found"
