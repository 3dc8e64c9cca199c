#!/usr/bin/env python3
"""Prints the benchmark table of one run: the median CPU time of each case, its ratio to
the floor of the same size, and how many times faster it is than each Qt peer of the same
size (and look and part count). The last line sums up the speed goals in one line.

Usage: report.py RESULTS.json   (Google Benchmark's JSON output, with repetitions)
"""
import json
import re
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
SIZE = re.compile(r"^\d+x\d+$")


COUNTERS = {}  # case name -> the counters of its median (or only) run
SPREAD = {}  # case name -> the coefficient of variation of its repetitions (cpu time)


def medians(path):
    with open(path) as f:
        data = json.load(f)
    result, order, errors = {}, [], []
    # With repetitions, only the medians count; a single run stands for itself.
    has_aggregates = any(b.get("run_type") == "aggregate" for b in data["benchmarks"])
    for b in data["benchmarks"]:
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            errors.append(f"{name}: {b.get('error_message', 'error')}")
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "cv":
            SPREAD[name] = b["cpu_time"]
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("run_type") != "aggregate" and has_aggregates:
            continue
        if name not in result:
            order.append(name)
        # A case that times only part of each iteration reports that time as real time.
        time = b["real_time"] if name.endswith("/manual_time") else b["cpu_time"]
        result[name] = time * UNIT_NS[b.get("time_unit", "ns")]
        COUNTERS[name] = {k: v for k, v in b.items()
                          if k in ("bytes_per_part", "paints", "pixel_changes", "cpu_percent",
                                   "frames_per_second")}
    return result, order, errors


def parts_of(name):
    m = re.search(r"parts:(\d+)", name)
    return int(m.group(1)) if m else None


def size_of(name):
    return next((p for p in name.split("/") if SIZE.match(p)), None)


def look_of(name):
    return name.split("/")[1] if name.startswith("ours/") else None


def fmt_time(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} us"
    return f"{ns:.1f} ns"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    t, order, errors = medians(sys.argv[1])

    def floor_ratio(name):
        size = size_of(name)
        f = t.get(f"floor/{size}") if size else None
        return t[name] / f if f and not name.startswith("floor/") else None

    def fusion_speedup(name):
        size = size_of(name)
        f = t.get(f"qt_fusion/{size}") if size and name.startswith("ours/") else None
        return f / t[name] if f else None

    def painter_speedup(name):
        if not name.startswith("ours/"):
            return None
        p = t.get(f"qt_painter/{look_of(name)}/{size_of(name)}/parts:{parts_of(name)}")
        return p / t[name] if p else None

    def note(name):
        if name.startswith("model/set_processed_visible/"):
            ref = t.get(name.replace("set_processed_visible", "draw_progress_visible"))
            return f"{t[name] / ref:.2f}x one DrawProgress" if ref else ""
        if name.startswith("model/set_processed_hidden/"):
            return f"{t[name] / parts_of(name):.4f} ns per part"
        if name.startswith("model/init_items/"):
            b = COUNTERS.get(name, {}).get("bytes_per_part")
            return f"{t[name] / parts_of(name):.1f} ns a part" + (f", {b:.1f} bytes a part" if b else "")
        if name.startswith("model/init_items_fresh/"):
            warm = t.get(f"model/init_items/parts:{parts_of(name)}")
            return f"{t[name] / parts_of(name):.1f} ns a part, a new process" + (
                f", {t[name] / warm:.2f}x warm" if warm else "")
        if name.startswith("model/batch_visible/"):
            return f"{t[name] / 1000:.1f} ns a change, one repaint"
        if name.startswith("rates/sample/"):
            changed = int(re.search(r"changed:(\d+)", name).group(1))
            b = COUNTERS.get(name, {}).get("bytes_per_part")
            return f"{t[name] / changed:.1f} ns a change" + (f", {b:.2f} bytes a part" if b else "")
        if name.startswith("widget_busy/"):
            c = COUNTERS.get(name, {})
            if "cpu_percent" in c:
                return f"{c['cpu_percent']:.2f} % of a core, {c.get('frames_per_second', 0):.0f} frames/s"
            return ""
        if name.startswith("rates/sample_walk/"):
            return f"{t[name] / parts_of(name):.2f} ns a part"
        if name.startswith("rates/set_processed_recorded/"):
            ref = t.get(f"model/set_processed_hidden/518x25/parts:{parts_of(name)}")
            return f"{t[name] / ref:.2f}x unrecorded" if ref else ""
        if name.startswith("widget_feed/"):
            c = COUNTERS.get(name, {})
            changes = int(re.search(r"changes:(\d+)", name).group(1))
            return (f"{c.get('paints', 0):.0f} paints for {c.get('pixel_changes', 0):.0f} pixel changes, "
                    f"{t[name] / changes:.0f} ns a change")
        if name.startswith("scale_value/"):
            m = re.search(r"inputs:(\d+)", name)
            per = t[name] / int(m.group(1))
            ref = next((v for k, v in t.items() if k.startswith("scale_value/x87/")), None)
            return f"{per:.1f} ns per call" + (f", {t[name] / ref:.2f}x x87" if ref else "")
        return ""

    # Random interleaving shuffles the runs; the table goes by kind, size, look and parts.
    kinds = ["floor", "ours", "ours_changed", "ours_at", "qt_fusion", "qt_painter", "widget_1x", "widget_2x", "model",
             "feed", "rates", "scale_value", "widget_text", "delegate_check", "widget_feed", "widget_busy"]
    sizes = ["518x25", "25x181", "76x16", "1036x50", "50x362"]
    looks = ["3d", "flat", "themed", "dense3d", "dense3d_changed:10"]

    def key(name):
        fields = name.split("/")
        kind = kinds.index(fields[0]) if fields[0] in kinds else len(kinds)
        size = sizes.index(size_of(name)) if size_of(name) in sizes else len(sizes)
        look = next((looks.index(f) for f in fields if f in looks), len(looks))
        offset = re.search(r"offset:(\d+)", name)
        return (kind, size, look, parts_of(name) or 0, int(offset.group(1)) if offset else 0, name)

    order = sorted(order, key=key)
    header = ("case", "median", "x floor", "Fusion/ours", "painter/ours", "note")
    rows = []
    for name in order:
        cells = [name, fmt_time(t[name])]
        for value, form in ((floor_ratio(name), "{:.2f}"), (fusion_speedup(name), "{:.1f}"),
                            (painter_speedup(name), "{:.2f}")):
            cells.append(form.format(value) if value is not None else "")
        cells.append(note(name))
        rows.append(cells)
    widths = [max(len(r[i]) for r in rows + [list(header)]) for i in range(len(header))]
    line = lambda cells: "  ".join(c.ljust(w) if i in (0, 5) else c.rjust(w)
                                   for i, (c, w) in enumerate(zip(cells, widths))).rstrip()
    print(line(header))
    print(line(["-" * w for w in widths]))
    for r in rows:
        print(line(r))
    for e in errors:
        print("ERROR", e)

    # The same paint wherever the image lies: its slowest place over its fastest, per family.
    families = {}
    for name in order:
        if name.startswith("ours_at/"):
            families.setdefault(name.rsplit("/", 1)[0], {})[name] = t[name]
    for family, placed in families.items():
        if len(placed) > 1:
            slowest, fastest = max(placed, key=placed.get), min(placed, key=placed.get)
            print(f"{family} over {len(placed)} places: slowest/fastest "
                  f"{placed[slowest] / placed[fastest]:.3f} ({slowest.split('/')[-1]} "
                  f"{fmt_time(placed[slowest])}, {fastest.split('/')[-1]} {fmt_time(placed[fastest])})")

    # The goals, each as (label, measured value, limit, True when the value must not exceed).
    goals = []

    def goal(label, value, limit, at_most=True):
        if value is not None:
            goals.append((label, value, limit, at_most))

    def ratio(a, b):
        return t[a] / t[b] if a in t and b in t else None

    goal("3d 518x25", ratio("ours/3d/518x25/parts:5", "floor/518x25"), 2.0)
    goal("flat 518x25", ratio("ours/flat/518x25/parts:5", "floor/518x25"), 1.8)
    goal("Fusion/3d", ratio("qt_fusion/518x25", "ours/3d/518x25/parts:5"), 75, False)
    goal("painter/3d 5p", ratio("qt_painter/3d/518x25/parts:5", "ours/3d/518x25/parts:5"), 2,
         False)
    goal("painter/3d 100p",
         ratio("qt_painter/3d/518x25/parts:100", "ours/3d/518x25/parts:100"), 3, False)
    for look in ("3d", "flat", "themed"):
        goal(f"cell {look}", ratio(f"ours/{look}/76x16/parts:5", "floor/76x16"), 5)
    for look in ("3d", "flat", "themed"):
        goal(f"vert {look}", ratio(f"ours/{look}/25x181/parts:5", "floor/25x181"), 4)
    for look in ("3d", "flat", "themed"):
        goal(f"10k {look}", ratio(f"ours/{look}/518x25/parts:10000", "floor/518x25"), 10)
    goal("themed 518x25", ratio("ours/themed/518x25/parts:5", "floor/518x25"), 4)
    goal("SetProcessed/paint", ratio("model/set_processed_visible/518x25/parts:5",
                                     "model/draw_progress_visible/518x25/parts:5"), 1.2)
    hidden = "model/set_processed_hidden/518x25/parts:10000"
    goal("hidden bar, ns a part:", t[hidden] / 10000 if hidden in t else None, 2.0)

    # Operations of many parts.
    goal("SetProcessed 1M/1k", ratio("model/set_processed_hidden/518x25/parts:1000000",
                                      "model/set_processed_hidden/518x25/parts:1000"), 1.5)
    init = "model/init_items/parts:1000000"
    goal("InitItems ns/part", t[init] / 1e6 if init in t else None, 60)
    goal("InitItems bytes/part", COUNTERS.get(init, {}).get("bytes_per_part"), 64)
    fresh = "model/init_items_fresh/parts:1000000/manual_time"
    goal("InitItems new process ns/part", t[fresh] / 1e6 if fresh in t else None, 60)
    for case, label in (("ours/3d/518x25/parts:1000000", "1M 3d ms"),
                        ("ours/dense3d/518x25/parts:1000000", "1M dense ms"),
                        ("ours/dense3d_changed:10/518x25/parts:1000000", "1M dense, 10 changed, ms")):
        goal(label, t[case] / 1e6 if case in t else None, 1.0)
    goal("10k cell 3d", ratio("ours/3d/76x16/parts:10000", "floor/76x16"), 15)
    goal("themed 100p", ratio("ours/themed/518x25/parts:100", "floor/518x25"), 6)
    # A hundred parts at the cost of their pixels.
    for look, size, limit in (("3d", "518x25", 2.5), ("flat", "518x25", 2.0), ("themed", "518x25", 3.0),
                              ("3d", "25x181", 4.0), ("themed", "25x181", 6.0)):
        goal(f"100p {look} {size}", ratio(f"ours/{look}/{size}/parts:100", f"floor/{size}"), limit)
        # The same after a part moved: the walk itself, with nothing kept from the last paint.
        goal(f"100p changed {look} {size}",
             ratio(f"ours_changed/{look}/{size}/parts:100", f"floor/{size}"), limit)
    goal("painter/3d 10k",
         ratio("qt_painter/3d/518x25/parts:10000", "ours/3d/518x25/parts:10000"), 1, False)

    # Progress from worker threads.
    goal("feed Add, ns:", t.get("feed/add/own_part/threads:1"), 10)
    goal("feed Add 2 threads, ns:", t.get("feed/add/own_part/threads:2"), 10)
    goal("drain 10 of 1M, ns:", t.get("feed/drain/changed:10/parts:1000000/manual_time"), 2000)

    # Rates: a sample costs what its changes cost, whatever the parts; recording them costs
    # SetProcessed next to nothing.
    def sample(parts, changed):
        return f"rates/sample/parts:{parts}/changed:{changed}/manual_time"

    for changed in (10, 1000):
        goal(f"Sample {changed} changes 1M/1k", ratio(sample(1000000, changed), sample(1000, changed)), 1.5)
    big = sample(1000000, 1000)
    goal("Sample ns a change:", t[big] / 1000 if big in t else None, 50)
    goal("SetProcessed recorded/not", ratio("rates/set_processed_recorded/parts:1000000",
                                            "model/set_processed_hidden/518x25/parts:1000000"), 1.2)

    # The terminal line of a million parts after ten changes, with its cells kept.
    line = "terminal/render/parts:1000000/changed:10/manual_time"
    goal("terminal 1M, 10 changed, us:", t[line] / 1000 if line in t else None, 20)

    for look in ("3d", "themed"):
        goal(f"text on/off {look}", ratio(f"widget_text/{look}/518x25/parts:5/text:on",
                                          f"widget_text/{look}/518x25/parts:5/text:off"), 1.2)
    # The viewer reading 10 M add lines for 1,000 parts from a file, in seconds.
    viewer = "viewer/read_add_lines/lines:10000000/parts:1000"
    goal("viewer 10M lines, s:", t[viewer] / 1e9 if viewer in t else None, 3.0)
    window = "viewer/window_read_add_lines/lines:10000000/parts:1000/real_time"
    goal("viewer window 10M lines, s:", t[window] / 1e9 if window in t else None, 3.0)
    check = "delegate_check/rows:10000/changed:0"
    goal("widget/DrawProgress 1x 3d", ratio("widget_1x/3d/518x25/parts:5", "ours/3d/518x25/parts:5"), 1.15)
    goal("widget 2x themed", ratio("widget_2x/themed/1036x50/parts:5", "floor/1036x50"), 2.0)
    fed = COUNTERS.get("widget_feed/parts:1000000/changes:10000", {})
    goal("fed 1M paints/pixel changes",
         fed["paints"] / fed["pixel_changes"] if fed.get("pixel_changes") else None, 1.0)
    goal("delegate check, us:", t[check] / 1000 if check in t else None, 5)
    # The stripe of work of unknown size: one visible bar animating, in percent of one core.
    for look in ("3d", "themed"):
        busy = f"widget_busy/{look}/518x25/list/iterations:1/manual_time"
        goal(f"busy {look} % core", COUNTERS.get(busy, {}).get("cpu_percent"), 1.0)
    met = sum(1 for _, v, lim, at_most in goals if (v <= lim if at_most else v >= lim))
    parts = []
    for label, v, lim, at_most in goals:
        ok = v <= lim if at_most else v >= lim
        parts.append(f"{label} {v:.2f}{'<=' if at_most else '>='}{lim:g}{'' if ok else ' MISSED'}")
    # How far the repetitions of a case lie apart says how much the run can be trusted: on a
    # quiet machine a few percent; a machine shared with other work gives tens of percent, and
    # the goal lines of such a run say little.
    if SPREAD:
        spreads = sorted(SPREAD.values())
        print(f"noise: the repetitions of a case lie {100 * spreads[len(spreads) // 2]:.1f} % apart "
              f"(median coefficient of variation over {len(spreads)} cases; "
              f"{100 * spreads[len(spreads) * 9 // 10]:.1f} % at the 90th percentile)")
    print(f"goals met {met}/{len(goals)}: " + "; ".join(parts))


if __name__ == "__main__":
    main()
