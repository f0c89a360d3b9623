#!/usr/bin/env bash
# Times tides_coastdata on generated cases of growing size; prints one line per case.
# usage: bench/run.sh [BUILD_DIR]   (default: build; builds it in Release first)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
build="${1:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target tides_coastdata >/dev/null
tool="$build/tides_coastdata"
work="$build/bench"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
printf '%-28s %10s %10s %10s %8s\n' case elements nodes positions seconds
# name nx ny positions constituents
while read -r name nx ny npos nhc; do
  dir="$work/$name"
  rm -rf "$dir"
  /usr/bin/python3 "$here/make_case.py" "$dir" "$nx" "$ny" "$npos" "$nhc"
  start=$(date +%s.%N)
  (cd "$dir" && "$tool" >/dev/null)
  end=$(date +%s.%N)
  printf '%-28s %10d %10d %10d %8.2f\n' "$name" $((2 * nx * ny)) $(((nx + 1) * (ny + 1))) "$npos" \
    "$(echo "$end - $start" | bc)"
done <<'CASES'
grid_100x100_pos_1000      100 100 1000 5
grid_200x200_pos_1000      200 200 1000 5
grid_200x200_pos_4000      200 200 4000 5
grid_400x400_pos_1000      400 400 1000 11
CASES
