#!/usr/bin/env bash
# Builds the benchmarks in Release, runs each and prints one table: each measure beside the
# reference it is held against, both taken in the same process with their repetitions
# interleaved, as the median ratio over the repetitions and the range of the ratios.
#
#   bench/report.sh            build into build-rel next to bench/ and run everything
#   BUILD_DIR=/tmp/rel REPS=7 JOBS=4 bench/report.sh
#
# Single-threaded measures (the page tick, the device service) are compared by CPU time, so a
# busy machine disturbs them less; measures with threads, child processes or the disk
# (extraction, open, polling) by wall time.
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$src/build-rel}
jobs=${JOBS:-4}
reps=${REPS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
benches=(bench_tick bench_plcaccess bench_extract bench_projectopen bench_polling bench_melq bench_memory)

echo "== building ${benches[*]} (Release) in $build" >&2
cmake -S "$src" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DPANELSIM_SANITIZE=OFF \
    -DPANELSIM_TESTS=ON -DPANELSIM_BENCH=ON >"$out/configure.log" || { cat "$out/configure.log" >&2; exit 1; }
cmake --build "$build" --parallel "$jobs" --target "${benches[@]}" demo_package projunpack \
    >"$out/build.log" || { tail -50 "$out/build.log" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
export PANELSIM_RUN_DIR="$build/run"
run() { # name, extra arguments...
    local name=$1
    shift
    echo "== running $name $*" >&2
    "$build/bench/$name" --benchmark_format=json --benchmark_out_format=json \
        --benchmark_out="$out/$name.json" "$@" >/dev/null 2>"$out/$name.err" || {
        echo "$name failed:" >&2
        cat "$out/$name.err" >&2
        exit 1
    }
}
interleaved=(--benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true)
run bench_tick "${interleaved[@]}"
run bench_plcaccess "${interleaved[@]}" \
    --benchmark_filter='PlainCopy4|CopyFromImage4|CopyToImage4|PlcAccessReadWord|PlcAccessStoreWord'
run bench_extract "${interleaved[@]}"
run bench_projectopen "${interleaved[@]}"
run bench_polling --benchmark_repetitions=1 --benchmark_filter='BM_PollRoundTrip/|BM_RefusedDevices'
run bench_melq --benchmark_repetitions=1 --benchmark_filter='BM_DleDoubledPoll'
run bench_memory

python3 - "$out" <<'EOF'
import json, os, statistics, sys

out = sys.argv[1]

def runs(bench):
    """Iteration runs by name: lists of (repetition, run) in repetition order."""
    with open(os.path.join(out, bench + ".json")) as f:
        data = json.load(f)
    by_name = {}
    for r in data["benchmarks"]:
        if r.get("run_type") != "iteration":
            continue
        if r.get("error_occurred"):
            sys.exit("%s: %s: %s" % (bench, r["run_name"], r.get("error_message")))
        by_name.setdefault(r["run_name"], []).append(r)
    for v in by_name.values():
        v.sort(key=lambda r: r.get("repetition_index", 0))
    return by_name

SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

def seconds(r, clock):
    """Per repetition, or per device where a benchmark walks several (its "devices" counter)."""
    return r[clock] * SCALE[r["time_unit"]] / r.get("devices", 1)

def pick(by_name, prefix):
    prefix = prefix.rstrip("/")
    names = [n for n in by_name if n == prefix or n.startswith(prefix + "/")]
    if len(names) != 1:
        sys.exit("no single benchmark named %s* (%s)" % (prefix, ", ".join(sorted(by_name))))
    return by_name[names[0]]

rows = []

def fmt_time(s):
    for unit, f in (("s", 1), ("ms", 1e3), ("us", 1e6), ("ns", 1e9)):
        if s * f >= 1:
            return "%.3g %s" % (s * f, unit)
    return "%.3g ns" % (s * 1e9)

def ratio_row(measure, ours, ref, reference, clock, goal, minus=None):
    """Median of the per-repetition ratios, with their range."""
    n = min(len(ours), len(ref))
    a = [seconds(r, clock) for r in ours[:n]]
    b = [seconds(r, clock) for r in ref[:n]]
    if minus is not None:
        a = [x - m for x, m in zip(a, minus[:n])]
    ratios = [x / y for x, y in zip(a, b)]
    rows.append((measure, fmt_time(statistics.median(a)), reference + " " + fmt_time(statistics.median(b)),
                 "%.2fx (%.2f-%.2f)" % (statistics.median(ratios), min(ratios), max(ratios)), goal))

tick = runs("bench_tick")
for parts, goal in ((100, "-"), (300, "<= 1.5x"), (1000, "<= 1.5x")):
    ratio_row("page tick, %d parts" % parts, pick(tick, "BM_PageTick/%d" % parts),
              pick(tick, "BM_BareLoop/%d" % parts), "bare loop", "cpu_time", goal)
for parts in (100, 300, 1000):
    ratio_row("  (sendToParts walk, %d parts)" % parts, pick(tick, "BM_NameWalk/%d" % parts),
              pick(tick, "BM_BareLoop/%d" % parts), "bare loop", "cpu_time", "-")

dev = runs("bench_plcaccess")
# Per device, over sixteen packed tags: against the same 4-byte moves with the same lookups, and
# apart against a copy from a fixed address with no lookup at all.
fixed = pick(dev, "PlainCopy4")
for what, ours, ref, moved in (("read", "PlcAccessReadWord", "CopyFromImage4", "image to tag"),
                               ("store", "PlcAccessStoreWord", "CopyToImage4", "tag to image")):
    ratio_row("device word " + what, pick(dev, ours), pick(dev, ref), "4-byte copy " + moved, "cpu_time",
              "<= 4x")
    ratio_row("  (against a fixed-address copy)", pick(dev, ours), fixed, "4-byte copy", "cpu_time", "-")

ext = runs("bench_extract")
for factor in (1, 10):
    ratio_row("extraction, %dx files" % factor, pick(ext, "BM_extractArchive/%d/" % factor),
              pick(ext, "BM_tarXzf/%d/" % factor), "tar -xzf", "real_time", "<= 1.0x")

po = runs("bench_projectopen")
opened = pick(po, "BM_OpenToFirstPage")
reads = pick(po, "BM_FileReadsOfTheOpen")
pauses = pick(po, "BM_EntryPauses")
entries = int(opened[0]["entries"])
ratio_row("open to first page", opened, reads, "file reads", "real_time", "-")
ratio_row("  less the entry pauses", opened, reads, "file reads", "real_time", "-",
          minus=[seconds(r, "real_time") for r in pauses])
rows.append(("  entry pauses (kept)", fmt_time(statistics.median(seconds(r, "real_time") for r in pauses)),
             "%d entries x 1 ms" % entries, "-", "shown apart"))
rows.append(("  settle after unpacking (kept)", "2 s", "not in the figures above", "-", "shown apart"))

poll = runs("bench_polling")
round_trips = [n for n in poll if n.startswith("BM_PollRoundTrip/")]
for name in sorted(round_trips, key=lambda n: (int(n.split("baud:")[1].split("/")[0]), int(n.split("words:")[1].split("/")[0]))):
    r = poll[name][0]
    words = name.split("words:")[1].split("/")[0]
    baud = name.split("baud:")[1].split("/")[0]
    per_s, bound = r["round_trips_per_s"], r["wire_bound_per_s"]
    rows.append(("polling, %s word(s) at %s baud" % (words, baud), "%.1f /s" % per_s,
                 "wire bound %.1f /s" % bound, "%.2fx the wire time" % (bound / per_s), "-"))

for name in sorted(n for n in poll if n.startswith("BM_RefusedDevices")):
    r = poll[name][0]
    fx = name.split("fx:")[1].split("/")[0] == "1"
    if fx:
        rows.append(("5 devices, 3 refused, FX NAK", "%.1f ms a cycle" % r["cycle_ms"],
                     "wire %.1f ms + 200 ms time-out" % r["wire_ms"],
                     "%.2fx" % r["over_wire_and_timeout"], "~1x: one wait a cycle"))
    else:
        rows.append(("5 devices, 3 refused, Modbus RTU", "%.1f ms a cycle" % r["cycle_ms"],
                     "wire %.1f ms" % r["wire_ms"], "%.2fx the wire time" % r["over_wire"], "<= 1.15x"))

melq = runs("bench_melq")
r = pick(melq, "BM_DleDoubledPoll")[0]
rows.append(("MelQ poll, 7 words holding 0x10", "%.1f ms a cycle" % r["dle_ms"],
             "7 plain words %.1f ms" % r["plain_ms"], "%.2fx, each over its wire time" % r["ratio"], "<= 1.05x"))

mem = runs("bench_memory")
rss = pick(mem, "BM_DemoOpenResident")[0]["rss_MB"]
rows.append(("resident memory, demo open", "%.1f MB" % rss, "goal 100 MB", "%.2fx" % (rss / 100.0), "< 1x"))

head = ("measure", "ours (median)", "reference (median)", "ratio (range)", "goal")
widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
print(line(head))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))
print("\n%d interleaved repetitions each; tick and device service by CPU time, the rest by wall time."
      % len(opened))
EOF
