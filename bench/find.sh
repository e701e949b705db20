#!/usr/bin/env bash
# End-to-end timings of `tarvolen find` on the GTK test application, in a private headless desktop
# (tests/linux/desktop.sh): the whole command and its first scan, with both text sources, with each
# alone, and the baseline with neither (start, display, window list, exit), each as the median of
# several runs; then the X11 capture benchmark. Ratios are variant / baseline.
# Usage: bench/find.sh [BUILD_DIR]   (default build/bench, which scripts/bench builds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)

if [ -z "${TARVOLEN_BENCH_DESKTOP:-}" ]; then
  TARVOLEN_BENCH_DESKTOP=1 exec "$root/tests/linux/desktop.sh" "$0" "$build"
fi

tarvolen="$build/app/tarvolen"
runs=${TARVOLEN_BENCH_RUNS:-7}
work=$(mktemp -d /tmp/tarvolen-bench.XXXXXX)
/usr/bin/python3 "$root/tests/linux/gtk_app.py" >"$work/gtk.out" 2>"$work/gtk.err" &
gtk=$!
trap 'kill $gtk 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 600); do grep -q '"ready"' "$work/gtk.out" && break; sleep 0.05; done
grep -q '"ready"' "$work/gtk.out" || { echo "find.sh: the GTK application did not start" >&2; exit 1; }

# Prints "<median wall ms> <median scan ms>" of `tarvolen find ARGS`.
measure() {
  local walls=() scans=() i start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$tarvolen" find "$@" --timing >/dev/null 2>"$work/err" || true
    end=$(date +%s%N)
    walls+=($(((end - start) / 1000000)))
    scans+=($(sed -n 's/.*took \([0-9]*\) ms.*/\1/p' "$work/err"))
  done
  printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p" | tr '\n' ' '
  printf '%s\n' "${scans[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

query="Çay"
read -r base_wall base_scan < <(measure "$query" --no-ocr --no-accessibility)
printf '%-36s %10s %10s %12s\n' "tarvolen find \"$query\" ($runs runs)" "wall ms" "scan ms" "wall ratio"
printf '%-36s %10s %10s %12s\n' "baseline (no text sources)" "$base_wall" "$base_scan" "1.00"
for variant in "accessibility only:--no-ocr" "recognition only:--no-accessibility" "both:"; do
  name=${variant%%:*}
  flag=${variant#*:}
  read -r wall scan < <(measure "$query" $flag)
  ratio=$(awk -v a="$wall" -v b="$base_wall" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }')
  printf '%-36s %10s %10s %12s\n' "$name" "$wall" "$scan" "$ratio"
done

if [ -x "$build/bench/x11_capture_bench" ]; then
  echo
  "$build/bench/x11_capture_bench" --benchmark_min_time=0.5
fi
