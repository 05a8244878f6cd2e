#!/usr/bin/env python3
"""Turns the benchmark outputs into BENCHMARKS.md.

Reads criterion's results (DIR/run<n>/, DIR/black-box<n>/ and DIR/inline<n>/, one criterion
home per run: */*/new/{benchmark,estimates}.json, the median of each benchmark divided by its
throughput in elements), the C++ expansion benchmark's JSON, the build-cost and output-size measurements that
scripts/bench writes, the instruction counts of bench_asm.py, and the machine facts; prints
Markdown tables of medians and of ours/peer ratios. Usage:

    scripts/bench_table.py --criterion DIR --entry FILE --build FILE --sizes FILE \
        --machine FILE [--asm FILE] [--asm-aarch64 FILE] [--profile FILE] [--notes FILE] \
        > BENCHMARKS.md
"""

import argparse
import glob
import json
import os
import sys

OPS = ["add", "sub", "neg", "double", "mul", "square", "invert", "sqrt", "to_repr", "from_repr", "eq"]
SIDES = ["ours", "ark-ff", "crypto-bigint"]
# The time goals: ours/ark-ff at most this, in throughput and in latency (mul and square: in
# throughput only), at both batch sizes.
GOALS = {"add": 1.00, "sub": 1.00, "neg": 1.00, "double": 1.10, "mul": 1.05, "square": 1.05}
LATENCY_GOALS = {op: GOALS[op] for op in ("add", "sub", "neg", "double")}
# The batch of the cheap operations whose outcomes a branch predictor learns, and the one whose
# outcomes it cannot (the benchmark groups' names: `Fr/add` and `Fr/add 32768`).
BATCH, LARGE = 256, 32768
# The machine-code goals: ours/ark-ff instructions at most this.
ASM_GOALS = {"add": 1.00, "sub": 1.00, "neg": 1.00, "double": 1.00, "mul": 1.03, "square": 1.03}
CHAIN_OPS = ["add", "sub", "neg", "double", "mul", "square"]
# The setting whose effect on mul and square the inline runs show (scripts/bench's build).
INLINE_FLAG = "-C llvm-args=-inline-threshold=2000"


def group(field, op, chain=False, large=False):
    """The criterion group of one operation: `Fr/add`, `Fr/add 32768`, `Fr/add chain`..."""
    return f"{field}/{op}" + (" chain" if chain else "") + (f" {LARGE}" if large else "")


def criterion_runs(root, prefix):
    """[{(group, function): ns per element}] for the runs `root/PREFIX<n>`, in run order."""
    runs = []
    dirs = sorted(glob.glob(os.path.join(root, prefix + "*")),
                  key=lambda d: int(d[len(os.path.join(root, prefix)):] or 0))
    for run in dirs:
        out = {}
        for meta_path in glob.glob(os.path.join(run, "*", "*", "new", "benchmark.json")):
            with open(meta_path) as f:
                meta = json.load(f)
            with open(os.path.join(os.path.dirname(meta_path), "estimates.json")) as f:
                estimates = json.load(f)
            per_iter = estimates["median"]["point_estimate"]
            elements = (meta.get("throughput") or {}).get("Elements") or 1
            out[(meta["group_id"], meta["function_id"])] = per_iter / elements
        runs.append(out)
    return runs


def median(values):
    values = sorted(v for v in values if v is not None)
    if not values:
        return None
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2


class Timings:
    """One benchmark's medians over the runs: the time is the median of the runs' medians, the
    ratio of two sides the median of the per-run ratios, with their range."""

    def __init__(self, runs):
        self.runs = runs

    def time(self, group, side):
        return median(r.get((group, side)) for r in self.runs)

    def ratios(self, group, side, peer):
        return [r[(group, side)] / r[(group, peer)] for r in self.runs
                if r.get((group, side)) and r.get((group, peer))]


def fmt_time(ns):
    if ns is None:
        return "–"
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} µs"
    return f"{ns:.2f} ns"


def fmt_ratios(ratios, goal=None):
    """The median ratio, the range over the runs when there are several, and the goal mark."""
    if not ratios:
        return "–"
    text = f"{median(ratios):.2f}"
    if len(ratios) > 1:
        text += f" ({min(ratios):.2f}–{max(ratios):.2f})"
    if goal is not None:
        text += " ✓" if median(ratios) <= goal else " ✗"
    return text


def field_table(t, field):
    rows = [
        "| operation | ours | ark-ff | crypto-bigint | ours/ark-ff | ours/crypto-bigint |",
        "| --- | ---: | ---: | ---: | ---: | ---: |",
    ]
    for op in OPS:
        g = f"{field}/{op}"
        rows.append(
            f"| `{op}` | {fmt_time(t.time(g, 'ours'))} | {fmt_time(t.time(g, 'ark-ff'))} | "
            f"{fmt_time(t.time(g, 'crypto-bigint'))} | "
            f"{fmt_ratios(t.ratios(g, 'ours', 'ark-ff'), GOALS.get(op))} | "
            f"{fmt_ratios(t.ratios(g, 'ours', 'crypto-bigint'))} |"
        )
    return "\n".join(rows)


def large_table(t, field):
    """The cheap operations on the batch of 32,768."""
    rows = [
        "| operation | ours | ark-ff | crypto-bigint | ours/ark-ff | ours/crypto-bigint |",
        "| --- | ---: | ---: | ---: | ---: | ---: |",
    ]
    for op in CHAIN_OPS:
        g = group(field, op, large=True)
        rows.append(
            f"| `{op}` | {fmt_time(t.time(g, 'ours'))} | {fmt_time(t.time(g, 'ark-ff'))} | "
            f"{fmt_time(t.time(g, 'crypto-bigint'))} | "
            f"{fmt_ratios(t.ratios(g, 'ours', 'ark-ff'), GOALS[op])} | "
            f"{fmt_ratios(t.ratios(g, 'ours', 'crypto-bigint'))} |"
        )
    return "\n".join(rows)


def chain_table(t, field):
    """Dependent chains of both lengths."""
    rows = [
        f"| operation | ours, {BATCH} | ark-ff, {BATCH} | ours/ark-ff, {BATCH} | "
        f"ours, {LARGE:,} | ark-ff, {LARGE:,} | ours/ark-ff, {LARGE:,} |",
        "| --- | ---: | ---: | ---: | ---: | ---: | ---: |",
    ]
    for op in CHAIN_OPS:
        row = f"| `{op}` |"
        for large in (False, True):
            g = group(field, op, chain=True, large=large)
            row += (f" {fmt_time(t.time(g, 'ours'))} | {fmt_time(t.time(g, 'ark-ff'))} | "
                    f"{fmt_ratios(t.ratios(g, 'ours', 'ark-ff'), LATENCY_GOALS.get(op))} |")
        rows.append(row)
    return "\n".join(rows)


def goal_table(t):
    """ours/ark-ff of the six cheap operations in every setting, with the goal of each."""
    rows = [
        f"| field | operation | goal | throughput, {BATCH} | throughput, {LARGE:,} | "
        f"latency, {BATCH} | latency, {LARGE:,} |",
        "| --- | --- | ---: | ---: | ---: | ---: | ---: |",
    ]
    for field in ("Fr", "Fq"):
        for op in CHAIN_OPS:
            cells = []
            for chain in (False, True):
                goal = (LATENCY_GOALS if chain else GOALS).get(op)
                for large in (False, True):
                    g = group(field, op, chain=chain, large=large)
                    cells.append(fmt_ratios(t.ratios(g, "ours", "ark-ff"), goal))
            goal = f"≤ {GOALS[op]:.2f}" + ("" if op in LATENCY_GOALS else " (throughput)")
            rows.append(f"| {field} | `{op}` | {goal} | " + " | ".join(cells) + " |")
    return "\n".join(rows)


def inline_table(plain, inlined):
    """mul and square, ours/ark-ff in the default build and with INLINE_FLAG on both sides."""
    rows = [
        "| field | operation | setting | ours | ark-ff | ours/ark-ff | ours, threshold 2000 | "
        "ark-ff, threshold 2000 | ours/ark-ff, threshold 2000 |",
        "| --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |",
    ]
    for field in ("Fr", "Fq"):
        for op in ("mul", "square"):
            for chain in (False, True):
                for large in (False, True):
                    g = group(field, op, chain=chain, large=large)
                    what = ("latency" if chain else "throughput") + f", {LARGE if large else BATCH:,}"
                    row = f"| {field} | `{op}` | {what} |"
                    for t, goal in ((plain, None if chain else GOALS[op]),
                                    (inlined, None if chain else GOALS[op])):
                        row += (f" {fmt_time(t.time(g, 'ours'))} | {fmt_time(t.time(g, 'ark-ff'))} | "
                                f"{fmt_ratios(t.ratios(g, 'ours', 'ark-ff'), goal)} |")
                    rows.append(row)
    return "\n".join(rows)


def black_box_table(plain, boxed):
    """`eq` and `sqrt` of ours with subtle's default barrier and with its black_box one."""
    rows = [
        "| field | operation | ours | ours, core_hint_black_box | with/without | ark-ff |",
        "| --- | --- | ---: | ---: | ---: | ---: |",
    ]
    for field in ("Fr", "Fq"):
        for op in ("eq", "sqrt"):
            g = f"{field}/{op}"
            ratios = [b[(g, "ours")] / p[(g, "ours")] for p, b in zip(plain.runs, boxed.runs)
                      if p.get((g, "ours")) and b.get((g, "ours"))]
            rows.append(f"| {field} | `{op}` | {fmt_time(plain.time(g, 'ours'))} | "
                        f"{fmt_time(boxed.time(g, 'ours'))} | {fmt_ratios(ratios)} | "
                        f"{fmt_time(plain.time(g, 'ark-ff'))} |")
    return "\n".join(rows)


def asm_goal_table(asms):
    """Instructions of ours and ark-ff per operation, one column group per architecture."""
    head = "| field | operation |"
    rule = "| --- | --- |"
    for arch in asms:
        head += f" ours ({arch}) | ark-ff ({arch}) | ours/ark-ff ({arch}) |"
        rule += " ---: | ---: | ---: |"
    rows = [head, rule]
    for field in ("fr", "fq"):
        for op in CHAIN_OPS:
            row = f"| {field.capitalize()} | `{op}` |"
            for asm in asms.values():
                ours = asm.get(f"probe_ours_{field}_{op}")
                ark = asm.get(f"probe_ark_{field}_{op}")
                if not ours or not ark:
                    row += " – | – | – |"
                    continue
                a, b = ours["counts"]["instructions"], ark["counts"]["instructions"]
                mark = "✓" if a / b <= ASM_GOALS[op] else "✗"
                row += f" {a} | {b} | {a / b:.3f} {mark} |"
            rows.append(row)
    return "\n".join(rows)


def reduction_table(t):
    """64 bytes reduced modulo m, against one multiplication per 8 input bytes (goal: ≤ 3×)."""
    rows = [
        "| field | ours | ark-ff | 8 × ours `mul` | ours / (8 × `mul`) | ours/ark-ff |",
        "| --- | ---: | ---: | ---: | ---: | ---: |",
    ]
    for field, title in [("Fr", "Fr (4 limbs)"), ("Fq", "Fq (6 limbs)")]:
        g = f"{field}/from_bytes_mod_order_64"
        mul = t.time(f"{field}/mul", "ours")
        eight = 8 * mul if mul is not None else None
        # Per run, as the other ratios: ours against eight of the same run's products.
        per_mul = [r[(g, "ours")] / (8 * r[(f"{field}/mul", "ours")]) for r in t.runs
                   if r.get((g, "ours")) and r.get((f"{field}/mul", "ours"))]
        rows.append(f"| {title} | {fmt_time(t.time(g, 'ours'))} | "
                    f"{fmt_time(t.time(g, 'ark-ff'))} | {fmt_time(eight)} | "
                    f"{fmt_ratios(per_mul, 3.0)} | "
                    f"{fmt_ratios(t.ratios(g, 'ours', 'ark-ff'))} |")
    return "\n".join(rows)


def entry_rows(path):
    """{(name, limbs): {'median_us':…, counters…}} from Google Benchmark's JSON with aggregates."""
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name, limbs = b["run_name"].split("/")
        row = {k: v for k, v in b.items() if isinstance(v, (int, float))}
        unit = b.get("time_unit", "ns")
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[unit]
        row["median_us"] = b["real_time"] * scale
        out[(name, int(limbs))] = row
    return out, data.get("context", {})


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--criterion", required=True)
    p.add_argument("--entry", required=True)
    p.add_argument("--build", required=True)
    p.add_argument("--sizes", required=True)
    p.add_argument("--machine", required=True)
    p.add_argument("--asm", help="bench_asm.py's JSON")
    p.add_argument("--asm-aarch64", help="bench_asm.py's JSON for aarch64")
    p.add_argument("--profile", help="macro_profile.py's JSON")
    p.add_argument("--notes", help="Markdown appended after the tables")
    args = p.parse_args()

    timings = Timings(criterion_runs(args.criterion, "run"))
    boxed = Timings(criterion_runs(args.criterion, "black-box"))
    inlined = Timings(criterion_runs(args.criterion, "inline"))
    entry, entry_context = entry_rows(args.entry)
    with open(args.build) as f:
        build = json.load(f)
    with open(args.sizes) as f:
        sizes = json.load(f)
    with open(args.machine) as f:
        machine = json.load(f)

    w = sys.stdout.write
    w("# Benchmarks\n\n")
    w("Generated by `scripts/bench` (do not edit by hand). Every table was made in one run of the "
      "script on the machine below (the field-arithmetic tables repeat its CPU and how they were "
      "pinned); every side ran in the same process on the same inputs.\n\n")
    w("## Machine\n\n")
    for key in ["cpu", "cores", "pinned_cpu", "runs", "rustc", "cxx", "cmake", "cargo_jobs",
                "date"]:
        if key in machine:
            w(f"- {key}: {machine[key]}\n")
    w("\n")

    cpu = machine.get("cpu", "?")
    runs = machine.get("runs", len(timings.runs))
    pinned = machine.get("pinned_cpu")
    w("## Field arithmetic: BLS12-381\n\n")
    w(f"Made on {cpu}{f', pinned to CPU {pinned} (taskset)' if pinned is not None else ''}; "
      f"{runs} criterion run(s) one after the other, each timing every operation of ours, ark-ff "
      "and crypto-bigint in turn. A time is the median over the runs of each run's median; a "
      "ratio is the median of the runs' ratios, with their range in brackets. The machine is "
      "shared, so single times move with its load; the ratios, taken within one run, and the "
      "instruction counts below move much less.\n\n")
    w("**Throughput**: time per element over a batch of independent elements (the median of a "
      f"batch divided by its size: {BATCH} elements, and for the six cheap operations also "
      f"{LARGE:,}; 16 for `invert` and `sqrt`). Inputs are the same canonical integers on every "
      "side, drawn uniformly below the modulus, so whether a result needs its final correction "
      f"is a coin toss: over a batch of {BATCH} that every iteration repeats, a branch "
      f"predictor learns the tosses; over {LARGE:,} it cannot. `eq` compares equal values held "
      "in separate memory, so every limb is read.\n\n"
      "**Latency**: time per operation of one dependent chain `x = op(x, y)` through the second "
      f"input column ({BATCH} and {LARGE:,} long; `x = op(x)` for neg, double and square), so "
      "each operation waits for the one before.\n\n"
      "**Goals**, ours/ark-ff: at most 1.00 for add, sub and neg and 1.10 for double, in "
      "throughput and latency; at most 1.05 for mul and square in throughput. The latency of "
      "mul and square depends on whether the compiler inlines the emitted `mul_assign` (see "
      "the inlining table below). ✓/✗: met or not, by the median ratio.\n\n")
    w("### Goals\n\n" + goal_table(timings) + "\n\n")
    for field, title in [("Fr", "Scalar field Fr (255 bits, 4 limbs)"),
                         ("Fq", "Base field Fq (381 bits, 6 limbs)")]:
        w(f"### {title}\n\nThroughput, batches of {BATCH} (16 for `invert` and `sqrt`):\n\n"
          f"{field_table(timings, field)}\n\nThroughput, batches of {LARGE:,}:\n\n"
          f"{large_table(timings, field)}\n\nLatency, dependent chains:\n\n"
          f"{chain_table(timings, field)}\n\n")
    if inlined.runs:
        w("### mul and square with a higher inline threshold\n\n")
        w("The emitted `mul_assign` and `square` are `#[inline]`, and at LLVM's default "
          "threshold they are too large to be inlined at their call sites, so each product is "
          "a call: the operands go through memory and the callee saves and restores its "
          "registers. ark-ff's product is inlined. The *threshold 2000* columns are a build of "
          f"the benchmark with `{INLINE_FLAG}` (for both sides, as a user's `RUSTFLAGS` would), "
          "run in the same runs right after the default build, on the same inputs; the others "
          "repeat the default build's rows. ✓/✗: the throughput goal.\n\n")
        w(inline_table(timings, inlined) + "\n\n")
    if boxed.runs:
        w("### `eq` and `sqrt` with subtle's black_box barrier\n\n")
        w("zelvor's `core_hint_black_box` feature turns on subtle's feature of that name, which "
          "makes `Choice`'s optimisation barrier `core::hint::black_box` instead of a volatile "
          "read. Both builds ran in the same runs, alternately, on the same inputs; see "
          "SECURITY.md for what the barrier does and does not promise.\n\n")
        w(black_box_table(timings, boxed) + "\n\n")
    asms = {}
    for arch, path in (("x86-64", args.asm), ("aarch64", args.asm_aarch64)):
        if path and os.path.exists(path):
            with open(path) as f:
                asms[arch] = json.load(f)
    if asms:
        w("### Instructions per operation\n\n")
        w("The machine code of each operation compiled on its own (`probe_*` in "
          "benches/src/lib.rs: `#[inline(never)]` wrappers, `cargo rustc --release --emit asm`, "
          "generic CPU of each target; aarch64 by cross-compiling), following the call when the "
          "compiler kept the operation out of line. Static counts, which no load on the machine "
          "changes. ✓/✗: the goal ours ≤ ark-ff for add, sub, neg and double, within 3 % for mul "
          "and square.\n\n")
        w(asm_goal_table(asms) + "\n\n")

    w("### Reduction of 64 bytes modulo m\n\n")
    w("`zelvor::helpers::from_be_bytes_mod_order` on 64 random bytes (the wide reduction of "
      "hashing to a field) against ark-ff's `from_be_bytes_mod_order`, per element of a batch of "
      "256; both give the same elements. ✓/✗ marks the goal of at most 3 × the time of one "
      "`mul` per 8 input bytes, with ours `mul` from the same run.\n\n")
    w(f"{reduction_table(timings)}\n\n")

    w("## Expansion cost of the C++ entry\n\n")
    w("Release build of the core (`cmake --preset release`). `entry` is `prime_field` on lexed "
      "tokens; `C ABI` is the call the proc macro makes (decode the wire input, expand, encode the "
      "result). Heap peak: the most heap the expansion held at once, counted by the benchmark's "
      "own `operator new`. Tokens: every token tree the expansion emits, groups included. Lines: "
      "the expansion of one item as `zelvor-expand` prints it, after rustfmt. Instructions: "
      "`prime_field` of one expansion as valgrind counts them, which, unlike the times, no other "
      "load on the machine changes; of which checks: those of the parameter checks "
      "(`check_params` and `parameter_warnings`: Baillie-PSW on m, the generator's orders), "
      "and the whole entry's count over the rest.\n\n")
    w("| field | limbs | entry | instructions | of which checks | C ABI | heap peak | tokens | "
      "text | lines after rustfmt | wire result |\n")
    w("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n")
    for limbs, label in [(1, "2^61 − 1"), (4, "BLS12-381 Fr"), (6, "BLS12-381 Fq"), (9, "2^521 − 1")]:
        e = entry.get(("BM_Entry", limbs), {})
        a = entry.get(("BM_Abi", limbs), {})
        s = sizes.get(str(limbs), {})

        def us(v):
            return f"{v:.0f} µs" if v is not None and v >= 100 else (f"{v:.1f} µs" if v is not None else "–")

        heap = e.get("heap_peak_KiB")
        text = e.get("text_bytes")
        wire = a.get("wire_result_bytes")
        total = s.get("instructions")
        checks = s.get("check_instructions")
        instr = f"{total / 1e6:.2f} M" if total else "–"
        share = (f"{checks / 1e6:.2f} M (+{100 * checks / (total - checks):.1f} %)"
                 if total and checks else "–")
        w(f"| {label} | {limbs} | {us(e.get('median_us'))} | {instr} | {share} | "
          f"{us(a.get('median_us'))} | "
          f"{heap / 1024:.1f} MiB | {int(e.get('tokens', 0)):,} | {text / 1024:.0f} KiB | "
          f"{s.get('lines', '–'):,} | {wire / 1024:.0f} KiB |\n" if heap and text and wire else
          f"| {label} | {limbs} | – | – | – | – | – | – | – | – | – |\n")
    six = entry.get(("BM_Entry", 6), {}).get("median_us")
    if six is not None:
        verdict = "met" if six < 1000 else "not met"
        w(f"\nGoal: the entry under 1 ms for a 381-bit field: **{verdict}** ({six:.0f} µs).\n")
    if entry_context:
        w(f"\nGoogle Benchmark context: {entry_context.get('num_cpus', '?')} CPUs at "
          f"{entry_context.get('mhz_per_cpu', '?')} MHz, library build type "
          f"{entry_context.get('library_build_type', '?')}.\n")
    w("\n")

    w("## What the derive costs a user's build\n\n")
    w(build.get("description", "") + "\n\n")
    w("| profile | build | ours (derive) | ours (expansion pasted) | ark-ff (derive) |\n")
    w("| --- | --- | ---: | ---: | ---: |\n")
    for row in build.get("rows", []):
        w(f"| {row['profile']} | {row['what']} | {row['ours']} | {row['pasted']} | {row['ark']} |\n")
    for line in build.get("summary", []):
        w(f"\n{line}\n")
    w("\n")

    if args.profile and os.path.exists(args.profile):
        with open(args.profile) as f:
            prof = json.load(f)
        w("## Where a derive's time goes\n\n")
        w(f"A `perf` profile (frame pointers on) of the rebuild of the five-field crate: inclusive "
          f"time of the shim's and the core's entry points, summed over the "
          f"{prof['fields']} derives, with the core compiled as a user's build compiles it "
          f"(the build script compiles it at the optimisation level cargo gives proc macros, "
          f"-O0 unless the user's build-override profile says otherwise).\n\n")
        w("| part | time | share of the derive |\n| --- | ---: | ---: |\n")
        for row in prof["rows"]:
            w(f"| {row['part']} | {row['ms']:.1f} ms | {100 * row['share']:.0f} % |\n")
        w("\n")
    else:
        w("## Where a derive's time goes\n\nNo profile in this run (perf missing or not "
          "permitted).\n\n")

    if asms:
        w("## Machine code of the hot operations\n\n")
        w("The counts behind the instruction table above, by kind, and the listings the notes "
          "below refer to.\n\n")
        keys = ["instructions", "mul", "add/adc", "sub/sbb", "branches", "stack"]
        listed = {"x86-64": ("probe_ours_fr_add", "probe_ark_fr_add", "probe_ours_fr_sub",
                             "probe_ours_fr_double", "probe_ark_fr_double", "probe_ours_fr_mul"),
                  "aarch64": ("probe_ours_fr_add", "probe_ark_fr_add", "probe_ours_fr_sub")}
        for arch, asm in asms.items():
            w(f"### {arch}\n\n")
            w("| operation | " + " | ".join(keys) + " | out of line |\n")
            w("| --- | " + " | ".join("---:" for _ in keys) + " | --- |\n")
            for name, entry in asm.items():
                c = entry["counts"]
                w(f"| `{name[len('probe_'):]}` | " + " | ".join(str(c[k]) for k in keys) +
                  f" | {'yes' if entry['callee'] else 'no'} |\n")
            for name in listed[arch]:
                if name in asm:
                    w(f"\n<details><summary><code>{name[len('probe_'):]}</code> ({arch})"
                      "</summary>\n\n```asm\n")
                    w("\n".join(asm[name]["listing"]) + "\n```\n\n</details>\n")
            w("\n")

    if args.notes and os.path.exists(args.notes):
        with open(args.notes) as f:
            w(f.read())


if __name__ == "__main__":
    main()
