#!/usr/bin/env bash
# Runs tides_coastdata and the Python reference (tides_oracle.py) side by side, each in
# its own scratch copy of the same inputs, and compares tides.out, tides.dia, diag.out,
# standard output and the exit status byte for byte, and standard error after a completed run.  Cases: the bundled example (also
# checked against examples/expected/); small random cases and two more demo-sized ones
# from make_example.py; a few cases derived from them (no positions, no constituents, a
# missing node block, missing input files); databases changed as database_variants.py does;
# and the hand-made cases of edge_cases.py.
# CHECK_SEEDS overrides the seeds of the small cases (default 1 to 20). With CHECK_AGAINST set
# to an executable, that executable stands in for the Python model (the reference design of the tool
# against its fast design).
#
# usage: check_against_oracle.sh TOOL_BINARY [WORKDIR]
# Exits 0 when every case agrees; otherwise prints a short diff of the first differing
# file of each failing case and exits 1.  WORKDIR (default: a fresh temporary folder)
# keeps every case's inputs and both sides' outputs for inspection.
set -u

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 TOOL_BINARY [WORKDIR]" >&2
    exit 2
fi
TOOL=$(readlink -f "$1")
if [ ! -x "$TOOL" ]; then
    echo "$0: $1 is not an executable" >&2
    exit 2
fi
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
PY=/usr/bin/python3
ORACLE=$HERE/tides_oracle.py
if [ -n "${CHECK_AGAINST:-}" ]; then
    ORACLE_COMMAND=("$(readlink -f "$CHECK_AGAINST")")
else
    ORACLE_COMMAND=("$PY" "$ORACLE")
fi
GEN=$ROOT/examples/make_example.py
EXAMPLES=$ROOT/examples
SEEDS=${CHECK_SEEDS:-$(seq 1 20)}
WORK=${2:-$(mktemp -d "${TMPDIR:-/tmp}/tides_check.XXXXXX")}
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)

passed=0
failed=0
failures=()

# show_diff LABEL EXPECTED ACTUAL: a short diff, or a note when one side is missing
show_diff() {
    local label=$1 a=$2 b=$3
    echo "---- $label"
    if [ ! -e "$a" ] || [ ! -e "$b" ]; then
        [ -e "$a" ] || echo "     missing: $a"
        [ -e "$b" ] || echo "     missing: $b"
        return
    fi
    diff -u "$a" "$b" | head -n 16 | cat -A | cut -c1-130 | sed 's/^/     /'
}

# same A B: both absent, or both present and identical
same() {
    if [ ! -e "$1" ] && [ ! -e "$2" ]; then return 0; fi
    [ -e "$1" ] && [ -e "$2" ] && cmp -s "$1" "$2"
}

# run_side DIR COMMAND...: run in DIR, capture standard output and exit status beside it
run_side() {
    local dir=$1
    shift
    (cd "$dir" && timeout 300 "$@" >"$dir.stdout" 2>"$dir.stderr" </dev/null; echo $? >"$dir.status")
}

# check_case NAME: CASE/in holds the inputs; runs both sides and compares them
check_case() {
    local name=$1 c=$WORK/$1 f
    rm -rf "$c/tool" "$c/oracle" "$c"/tool.* "$c"/oracle.*
    cp -r "$c/in" "$c/tool"
    cp -r "$c/in" "$c/oracle"
    run_side "$c/tool" "$TOOL"
    run_side "$c/oracle" "${ORACLE_COMMAND[@]}"
    # The model's failure lines are its own; after a completed run its standard error is the
    # tool's (the run summary).
    local streams="status stdout"
    if [ -n "${CHECK_AGAINST:-}" ] || [ "$(cat "$c/oracle.status")" = 0 ]; then
        streams="status stdout stderr"
    fi
    for f in $streams; do
        if ! same "$c/oracle.$f" "$c/tool.$f"; then
            fail_case "$name" "$f" "$c/oracle.$f" "$c/tool.$f"
            return
        fi
    done
    for f in tides.out tides.dia diag.out; do
        if ! same "$c/oracle/$f" "$c/tool/$f"; then
            fail_case "$name" "$f" "$c/oracle/$f" "$c/tool/$f"
            return
        fi
    done
    passed=$((passed + 1))
}

fail_case() {
    local name=$1 what=$2
    failed=$((failed + 1))
    failures+=("$name:$what")
    echo "MISMATCH in case $name, $what (--- oracle, +++ tool; inputs in $WORK/$name/in)"
    show_diff "$what" "$3" "$4"
}

# new_case NAME: an empty input folder for a case
new_case() {
    rm -rf "${WORK:?}/$1"
    mkdir -p "$WORK/$1/in"
    echo "$WORK/$1/in"
}

# The bundled example, against the oracle and against the committed expected outputs.
d=$(new_case example)
cp "$EXAMPLES/tides.in" "$EXAMPLES/coastdata.grd" "$EXAMPLES/coastdata.tdb" "$d/"
check_case example
for f in tides.out tides.dia stdout stderr; do
    got=$WORK/example/tool/$f
    case $f in std*) got=$WORK/example/tool.$f ;; esac
    if same "$EXAMPLES/expected/$f" "$got"; then
        passed=$((passed + 1))
    else
        fail_case "example-expected" "$f" "$EXAMPLES/expected/$f" "$got"
    fi
done

# Small random cases.
for seed in $SEEDS; do
    d=$(new_case "small-$seed")
    "$PY" "$GEN" --size small --seed "$seed" --out "$d" >/dev/null || { echo "generator failed for seed $seed" >&2; exit 2; }
    check_case "small-$seed"
done

# Demo-sized meshes with other seeds.
for seed in 1 2; do
    d=$(new_case "demo-$seed")
    "$PY" "$GEN" --size demo --seed "$seed" --out "$d" >/dev/null || { echo "generator failed for demo seed $seed" >&2; exit 2; }
    check_case "demo-$seed"
done

# Cases derived from small ones: each shows one rule of the run driver or the database reader.
d=$(new_case no-positions)
"$PY" "$GEN" --size small --seed 3 --out "$d" >/dev/null
sed -i '1s/.*/0/' "$d/tides.in"
rm "$d/coastdata.tdb"                           # never opened without positions
check_case no-positions

d=$(new_case negative-count)
"$PY" "$GEN" --size small --seed 4 --out "$d" >/dev/null
sed -i '1s/.*/-3/' "$d/tides.in"
check_case negative-count

d=$(new_case no-constituents)
"$PY" "$GEN" --size small --seed 5 --nhc 0 --out "$d" >/dev/null
check_case no-constituents

d=$(new_case five-constituents)
"$PY" "$GEN" --size small --seed 6 --nhc 5 --out "$d" >/dev/null
check_case five-constituents

d=$(new_case node-error)
"$PY" "$GEN" --size small --seed 7 --out "$d" >/dev/null
# drop the block of node 2: every later block is found one place early
awk 'NR == 1 { n = $1 + 0 } NR > n + 5 && NR <= n + 8 { next } { print }' \
    "$d/coastdata.tdb" >"$d/tdb" && mv "$d/tdb" "$d/coastdata.tdb"
check_case node-error

d=$(new_case missing-database)
"$PY" "$GEN" --size small --seed 8 --out "$d" >/dev/null
rm "$d/coastdata.tdb"
check_case missing-database

d=$(new_case missing-positions)
"$PY" "$GEN" --size small --seed 9 --out "$d" >/dev/null
rm "$d/tides.in"
check_case missing-positions

# The database of small cases changed in the ways of database_variants.py, over several seeds.
for seed in 11 12 13; do
    base=$WORK/variants-base-$seed
    rm -rf "$base" "$WORK/variant-inputs"
    "$PY" "$GEN" --size small --seed "$seed" --out "$base" >/dev/null
    for name in $("$PY" "$HERE/database_variants.py" "$base" "$WORK/variant-inputs"); do
        d=$(new_case "tdb-$seed-$name")
        cp "$WORK/variant-inputs/$name"/* "$d/"
        check_case "tdb-$seed-$name"
    done
done

# Hand-made cases, one rule each (see edge_cases.py).
rm -rf "$WORK/edge-inputs"
for name in $("$PY" "$HERE/edge_cases.py" "$WORK/edge-inputs"); do
    d=$(new_case "edge-$name")
    cp "$WORK/edge-inputs/$name"/* "$d/"
    check_case "edge-$name"
done

echo
if [ "$failed" -gt 0 ]; then
    echo "failing: ${failures[*]}"
    echo "cases and outputs kept in $WORK"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
