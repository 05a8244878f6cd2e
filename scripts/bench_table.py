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

SIDES = ["ours", "ours-ct", "ark-ff", "crypto-bigint", "blst"]
SIDE_LABELS = {"ours": "ours", "ours-ct": "ours, constant time", "ark-ff": "ark-ff",
               "crypto-bigint": "crypto-bigint", "blst": "blst"}
# The batch of the cheap operations whose outcomes a branch predictor learns, and the one whose
# outcomes it cannot; the call sites of the *sites* functions (benches/benches/fields.rs).
BATCH, LARGE, SITES = 256, 32768, 32
CHEAP = ["add", "sub", "neg", "double", "mul", "square", "eq", "to_repr", "from_repr"]
CHAINED = ["add", "sub", "neg", "double", "mul", "square", "repr"]
HEAVY = ["invert", "sqrt", "pow", "sum_of_products", "batch_invert"]
# (key, label, suffix of the criterion group: `Fr/add`, `Fr/add 32768`, `Fr/add chain`, ...)
SETTINGS = [
    ("batch", f"batch of {BATCH}", ""),
    ("large", f"batch of {LARGE:,}", f" {LARGE}"),
    ("chain", f"chain of {BATCH}", " chain"),
    ("chain-large", f"chain of {LARGE:,}", f" chain {LARGE}"),
    ("sites", f"{SITES} call sites", " sites"),
]
SUFFIX = {key: suffix for key, _, suffix in SETTINGS}
LABEL = {key: label for key, label, _ in SETTINGS}
OP_LABELS = {"repr": "`from_repr(to_repr(x))`", "sum_of_products": f"`sum_of_products` of 16",
             "batch_invert": f"`batch_invert` of {BATCH}"}
HEAVY_SIZES = {"invert": "16 elements", "sqrt": "16 elements", "pow": "16 elements",
               "sum_of_products": "16 sums of 16 products, per sum",
               "batch_invert": f"{BATCH} elements, per element"}
# The goals (a benchmark, not a test): the constant-time arithmetic over ark-ff for every cheap
# operation in every setting, and over blst for the products; the heavy operations' goals.
CT_GOAL = 1.00
BLST_GOAL = {"mul": 1.10, "square": 1.10}
HEAVY_GOALS = [("invert", "ark-ff", 1.00), ("invert", "blst", 1.50), ("sqrt", "ark-ff", 1.00),
               ("pow", "ark-ff", 1.00), ("sum_of_products", "ark-ff", 0.80),
               ("batch_invert", "ark-ff", None)]
SECP_GOAL = 1.10
# The machine-code goals: ours/ark-ff instructions at most this.
ASM_OPS = ["add", "sub", "neg", "double", "mul", "square"]
ASM_GOALS = {"add": 1.00, "sub": 1.00, "neg": 1.00, "double": 1.00, "mul": 1.03, "square": 1.03}
# The setting whose effect on mul and square the inline runs show (scripts/bench's build).
INLINE_FLAG = "-C llvm-args=-inline-threshold=2000"


def group(field, op, setting="batch"):
    """The criterion group of one operation in one setting."""
    return f"{field}/{op}{SUFFIX[setting]}"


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

    def ratios(self, group, side, peer, peer_group=None):
        peer_group = peer_group or group
        return [r[(group, side)] / r[(peer_group, peer)] for r in self.runs
                if r.get((group, side)) and r.get((peer_group, peer))]

    def sides(self, field):
        """The sides that have any benchmark of `field`, in SIDES order."""
        present = {s for r in self.runs for (g, s) in r if g.startswith(field + "/")}
        return [s for s in SIDES if s in present]

    def has(self, group):
        return any(g == group for r in self.runs for (g, _) in r)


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


def rows_of(t, field):
    """(op, setting) of every benchmark of `field` that ran, in table order."""
    rows = []
    for op in CHEAP + ["repr"]:
        for key, _, _ in SETTINGS:
            if t.has(group(field, op, key)):
                rows.append((op, key))
    for op in HEAVY:
        if t.has(group(field, op)):
            rows.append((op, "batch"))
    return rows


def op_cell(op, key):
    label = OP_LABELS.get(op, f"`{op}`")
    what = HEAVY_SIZES[op] if op in HEAVY else LABEL[key]
    return f"{label} | {what}"


def time_table(t, field):
    sides = t.sides(field)
    rows = ["| operation | setting | " + " | ".join(SIDE_LABELS[s] for s in sides) + " |",
            "| --- | --- |" + " ---: |" * len(sides)]
    for op, key in rows_of(t, field):
        g = group(field, op, key)
        rows.append(f"| {op_cell(op, key)} | " +
                    " | ".join(fmt_time(t.time(g, s)) for s in sides) + " |")
    return "\n".join(rows)


# The ratio columns of the per-field tables: (side, peer), shown when both ran.
RATIOS = [("ours", "ark-ff"), ("ours-ct", "ark-ff"), ("ours-ct", "ours"), ("ours", "blst"),
          ("ours-ct", "blst"), ("ours-ct", "crypto-bigint"), ("ours", "crypto-bigint")]


def short(side):
    return {"ours-ct": "ct", "crypto-bigint": "crypto-bigint"}.get(side, side)


def ratio_table(t, field):
    sides = t.sides(field)
    pairs = [(a, b) for a, b in RATIOS if a in sides and b in sides]
    if ("ours-ct", "crypto-bigint") in pairs:
        pairs.remove(("ours", "crypto-bigint"))
    rows = ["| operation | setting | " + " | ".join(f"{short(a)}/{short(b)}" for a, b in pairs) +
            " |", "| --- | --- |" + " ---: |" * len(pairs)]
    for op, key in rows_of(t, field):
        g = group(field, op, key)
        rows.append(f"| {op_cell(op, key)} | " +
                    " | ".join(fmt_ratios(t.ratios(g, a, b)) for a, b in pairs) + " |")
    return "\n".join(rows)


def cheap_goal_table(t, side, peer, goals):
    """`side`/`peer` of the cheap operations in every setting, with the goal of each."""
    keys = [k for k, _, _ in SETTINGS]
    rows = ["| field | operation | goal | " + " | ".join(LABEL[k] for k in keys) + " |",
            "| --- | --- | ---: |" + " ---: |" * len(keys)]
    for field in ("Fr", "Fq"):
        for op in CHEAP + ["repr"]:
            goal = goals.get(op)
            if goal is None:
                continue
            cells = [fmt_ratios(t.ratios(group(field, op, k), side, peer), goal) for k in keys]
            if all(c == "–" for c in cells):
                continue
            rows.append(f"| {field} | {OP_LABELS.get(op, f'`{op}`')} | ≤ {goal:.2f} | " +
                        " | ".join(cells) + " |")
    return "\n".join(rows)


def heavy_goal_table(t):
    rows = ["| field | operation | against | goal | ours, constant time | ours | peer | ct/peer | "
            "ours/peer |", "| --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |"]
    for field in ("Fr", "Fq"):
        for op, peer, goal in HEAVY_GOALS:
            g = group(field, op)
            if not t.time(g, peer):
                continue
            rows.append(f"| {field} | {OP_LABELS.get(op, f'`{op}`')} | {peer} | "
                        f"{'≤ %.2f' % goal if goal is not None else '–'} | "
                        f"{fmt_time(t.time(g, 'ours-ct'))} | {fmt_time(t.time(g, 'ours'))} | "
                        f"{fmt_time(t.time(g, peer))} | "
                        f"{fmt_ratios(t.ratios(g, 'ours-ct', peer), goal)} | "
                        f"{fmt_ratios(t.ratios(g, 'ours', peer))} |")
    return "\n".join(rows)


def secp_table(t):
    """secp256k1's p against BLS12-381 Fr, both with the constant-time arithmetic, and the
    default arithmetic's 5 limbs against ark-ff's 4."""
    field = "Secp256k1"
    sides = t.sides(field)
    head = ("| operation | setting | " + " | ".join(SIDE_LABELS[s] for s in sides) +
            " | ct secp256k1 / ct Fr | ct/ark-ff | ours/ark-ff |")
    rows = [head, "| --- | --- |" + " ---: |" * (len(sides) + 3)]
    for op, key in rows_of(t, field):
        g = group(field, op, key)
        fr = group("Fr", op, key)
        rows.append(f"| {op_cell(op, key)} | " +
                    " | ".join(fmt_time(t.time(g, s)) for s in sides) + " | " +
                    fmt_ratios(t.ratios(g, "ours-ct", "ours-ct", fr),
                               SECP_GOAL if op in CHEAP + ["repr"] else None) + " | " +
                    fmt_ratios(t.ratios(g, "ours-ct", "ark-ff")) + " | " +
                    fmt_ratios(t.ratios(g, "ours", "ark-ff")) + " |")
    return "\n".join(rows)


def inline_table(plain, inlined):
    """mul and square, ours/ark-ff in the default build and with INLINE_FLAG on both sides."""
    rows = [
        "| field | operation | setting | side | ours | ark-ff | ours/ark-ff | ours, threshold 2000 | "
        "ark-ff, threshold 2000 | ours/ark-ff, threshold 2000 |",
        "| --- | --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |",
    ]
    for field in ("Fr", "Fq"):
        for op in ("mul", "square"):
            for key in ("batch", "large", "chain", "chain-large", "sites"):
                g = group(field, op, key)
                for side in ("ours", "ours-ct"):
                    if not plain.time(g, side):
                        continue
                    row = f"| {field} | `{op}` | {LABEL[key]} | {SIDE_LABELS[side]} |"
                    for t in (plain, inlined):
                        row += (f" {fmt_time(t.time(g, side))} | {fmt_time(t.time(g, 'ark-ff'))} | "
                                f"{fmt_ratios(t.ratios(g, side, 'ark-ff'))} |")
                    rows.append(row)
    return "\n".join(rows)


def black_box_table(plain, boxed):
    """`eq` and `sqrt` of ours with subtle's default barrier and with its black_box one."""
    rows = [
        "| field | operation | side | without | with core_hint_black_box | with/without | ark-ff |",
        "| --- | --- | --- | ---: | ---: | ---: | ---: |",
    ]
    for field in ("Fr", "Fq"):
        for op in ("eq", "sqrt"):
            g = f"{field}/{op}"
            for side in ("ours", "ours-ct"):
                if not plain.time(g, side):
                    continue
                ratios = [b[(g, side)] / p[(g, side)] for p, b in zip(plain.runs, boxed.runs)
                          if p.get((g, side)) and b.get((g, side))]
                rows.append(f"| {field} | `{op}` | {SIDE_LABELS[side]} | "
                            f"{fmt_time(plain.time(g, side))} | "
                            f"{fmt_time(boxed.time(g, side))} | {fmt_ratios(ratios)} | "
                            f"{fmt_time(plain.time(g, 'ark-ff'))} |")
    return "\n".join(rows)


def asm_goal_table(asms):
    """Instructions of ours and ark-ff per operation, one column group per architecture."""
    ct = any(k.startswith("probe_ct_") for asm in asms.values() for k in asm)
    head = "| field | operation |"
    rule = "| --- | --- |"
    for arch in asms:
        head += f" ours ({arch}) |" + (f" ct ({arch}) |" if ct else "") + \
            f" ark-ff ({arch}) | ours/ark-ff ({arch}) |" + (f" ct/ark-ff ({arch}) |" if ct else "")
        rule += " ---: |" * (5 if ct else 3)
    rows = [head, rule]
    for field in ("fr", "fq"):
        for op in ASM_OPS:
            row = f"| {field.capitalize()} | `{op}` |"
            for asm in asms.values():
                n = lambda side: (asm.get(f"probe_{side}_{field}_{op}") or {}).get(  # noqa: E731
                    "counts", {}).get("instructions")
                ours, cts, ark = n("ours"), n("ct"), n("ark")
                mark = lambda a: "–" if not a or not ark else (  # noqa: E731
                    f"{a / ark:.3f} {'✓' if a / ark <= ASM_GOALS[op] else '✗'}")
                row += f" {ours or '–'} |" + (f" {cts or '–'} |" if ct else "") + \
                    f" {ark or '–'} | {mark(ours)} |" + (f" {mark(cts)} |" if ct else "")
            rows.append(row)
    return "\n".join(rows)


def executed_table(counts):
    """Instructions executed per call under callgrind, every side."""
    fields = [("fr", "Fr"), ("fq", "Fq")]
    sides = [s for s in ("ours", "ct", "ark", "cbi", "blst")
             if any(k.startswith(f"{s}_") for k in counts)]
    label = {"ours": "ours", "ct": "ours, constant time", "ark": "ark-ff", "cbi": "crypto-bigint",
             "blst": "blst"}
    ops = [op for op in ASM_OPS + ["invert", "sqrt", "pow"]
           if any(k.endswith(f"_{op}") for k in counts)]
    ratio = [(a, b) for a, b in (("ours", "blst"), ("ct", "blst"), ("ct", "ark")) if
             a in sides and b in sides]
    rows = ["| field | operation | " + " | ".join(label[s] for s in sides) + " | " +
            " | ".join(f"{a}/{b}" for a, b in ratio) + " |",
            "| --- | --- |" + " ---: |" * (len(sides) + len(ratio))]
    for f, title in fields:
        for op in ops:
            v = {s: counts.get(f"{s}_{f}_{op}") for s in sides}
            cells = [f"{v[s]:,.0f}" if v[s] else "–" for s in sides]
            cells += [f"{v[a] / v[b]:.3f}" if v[a] and v[b] else "–" for a, b in ratio]
            rows.append(f"| {title} | `{op}` | " + " | ".join(cells) + " |")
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
    p.add_argument("--executed", help="instructions per call under callgrind (JSON)")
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
                "command", "commit", "date", "started", "load_start", "fields_finished", "load_fields_end",
                "finished", "load_end"]:
        if key in machine:
            w(f"- {key}: {machine[key]}\n")
    w("\n")

    cpu = machine.get("cpu", "?")
    runs = machine.get("runs", len(timings.runs))
    pinned = machine.get("pinned_cpu")
    ct = any(s == "ours-ct" for r in timings.runs for (_, s) in r)
    w("## Field arithmetic\n\n")
    w(f"Made on {cpu}{f', pinned to CPU {pinned} (taskset)' if pinned is not None else ''}; "
      f"{runs} criterion run(s) one after the other, each timing every side of an operation in "
      "turn (ours with the default arithmetic, *ours, constant time* with "
      "`#[PrimeFieldArithmetic = \"constant-time\"]`, ark-ff 0.6, crypto-bigint 0.7 and blst "
      "0.3). A time is the median over the runs of each run's median; a ratio is the median of "
      "the runs' ratios, with their range in brackets. The machine is shared, so single times "
      "move with its load; the ratios, taken within one run, and the instruction counts below "
      "move much less. blst's build script detected ADX on this CPU and compiled its assembly "
      "with `mulx`/`adcx`/`adox`; the Rust sides are compiled for the generic x86-64 target, "
      "and each blst operation is a call into its library.\n\n")
    w("**Settings.** *Batch*: time per element over a batch of independent elements (the "
      f"median of a batch divided by its size). Inputs are the same canonical integers on every "
      "side, drawn uniformly below the modulus, so whether a result needs its final correction "
      f"is a coin toss: over a batch of {BATCH} that every iteration repeats, a branch predictor "
      f"learns the tosses; over {LARGE:,} it cannot. *Chain*: time per operation of one "
      "dependent chain `x = op(x, y)` through the second input column (`x = op(x)` for neg, "
      "double and square, `x = from_repr(to_repr(x))` for the conversions), so each operation "
      f"waits for the one before. *{SITES} call sites*: {BATCH} elements through a function "
      f"that applies the operation at {SITES} call sites of its own, one per element, as a "
      "large function full of field arithmetic does: there the compiler's inlining decides "
      "whether each operation is a call, which a loop with one call site does not show. `eq` "
      "compares equal values held in separate memory, so every limb is read. crypto-bigint runs "
      "the batches only. blst has no `pow`, no square root in Fr and no sum of products or batch "
      "inversion; its `sum_of_products` and `batch_invert` rows (and crypto-bigint's) are the "
      "plain sum of its products and the textbook batch inversion written over its "
      "operations.\n\n")
    w("### Goals\n\n")
    if not ct:
        w("No field with the constant-time arithmetic was measured in this run, so the goals, "
          "which are about it, have no figures; the per-field tables give the default "
          "arithmetic's.\n\n")
    w(f"With the constant-time arithmetic, over ark-ff: at most {CT_GOAL:.2f} for every cheap "
      "operation in every setting. ✓/✗: met or not, by the median ratio.\n\n")
    w(cheap_goal_table(timings, "ours-ct", "ark-ff", {op: CT_GOAL for op in CHEAP + ["repr"]}) +
      "\n\n")
    w("With the constant-time arithmetic, over blst: `mul` and `square` within "
      f"{BLST_GOAL['mul']:.2f}×.\n\n")
    w(cheap_goal_table(timings, "ours-ct", "blst", BLST_GOAL) + "\n\n")
    w("Inversion, square roots, powers, sums of products and batch inversion (batches of 16, "
      f"sums of 16 products, batch inversion of {BATCH}; ours' `invert` and `sqrt` are "
      "constant time, ark-ff's are not):\n\n")
    w(heavy_goal_table(timings) + "\n\n")
    if timings.sides("Secp256k1"):
        w("### secp256k1's p in 4 limbs\n\n")
        w("The constant-time arithmetic's limb rule puts secp256k1's p (a full-width modulus) in "
          "4 limbs, the default's in 5. *ct secp256k1 / ct Fr*: secp256k1 against BLS12-381 Fr "
          "(4 limbs with a spare top bit), both with the constant-time arithmetic, same "
          f"setting, same run; goal at most {SECP_GOAL:.2f}. ark-ff's secp256k1 is its "
          "`MontConfig` derive. Times per element:\n\n")
        w(secp_table(timings) + "\n\n")
    for field, title in [("Fr", "BLS12-381 scalar field Fr (255 bits, 4 limbs)"),
                         ("Fq", "BLS12-381 base field Fq (381 bits, 6 limbs)")]:
        w(f"### {title}\n\nTime per element:\n\n{time_table(timings, field)}\n\n"
          f"Ratios (*ct*: ours with the constant-time arithmetic):\n\n"
          f"{ratio_table(timings, field)}\n\n")
    if inlined.runs:
        w("### mul and square with a higher inline threshold\n\n")
        w("The default arithmetic's `mul_assign` and `square` are `#[inline]`, and at LLVM's "
          "default threshold they are too large to be inlined at their call sites, so each "
          "product is a call: the operands go through memory and the callee saves and restores "
          "its registers. The *threshold 2000* columns are a build of the benchmark with "
          f"`{INLINE_FLAG}` (for every side, as a user's `RUSTFLAGS` would), run in the same "
          "runs right after the default build, on the same inputs; the others repeat the "
          "default build's rows.\n\n")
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
          "changes. ✓/✗: ours ≤ ark-ff for add, sub, neg and double, within 3 % for mul "
          "and square.\n\n")
        w(asm_goal_table(asms) + "\n\n")
    if args.executed and os.path.exists(args.executed):
        with open(args.executed) as f:
            executed = json.load(f)
        w("### Instructions executed per call (x86-64)\n\n")
        w("Each probe called on the benchmark's random inputs under valgrind's callgrind "
          "(`benches/src/bin/count.rs`): instructions executed per call, the probe's own and "
          "everything it calls, blst's assembly included, so these count what the static table "
          "cannot follow into blst. Where an operation's path depends on its input (ark-ff's "
          "`invert` and `sqrt`), the figure is the mean over the inputs.\n\n")
        w(executed_table(executed) + "\n\n")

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
    ct_build = any(row.get("ct") for row in build.get("rows", []))
    w("| profile | build | ours (derive) | ours (expansion pasted) | ark-ff (derive) |" +
      (" ours, constant time (derive) |" if ct_build else "") + "\n")
    w("| --- | --- | ---: | ---: | ---: |" + (" ---: |" if ct_build else "") + "\n")
    for row in build.get("rows", []):
        w(f"| {row['profile']} | {row['what']} | {row['ours']} | {row['pasted']} | {row['ark']} |" +
          (f" {row.get('ct') or '–'} |" if ct_build else "") + "\n")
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
        listed = {"x86-64": ("probe_ours_fr_add", "probe_ct_fr_add", "probe_ark_fr_add", "probe_ours_fr_sub",
                             "probe_ours_fr_double", "probe_ark_fr_double", "probe_ours_fr_mul",
                             "probe_ct_fr_mul", "probe_ct_fq_add"),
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

    w("## Notes\n\nbenches/NOTES.md explains the default arithmetic's shapes behind these "
      "tables (the emitted `reduce`, `double`'s shift loop, the out-of-line product, `eq` "
      "through `to_repr`) and the tuning of its word helpers, with figures of earlier sessions "
      "of their own; every figure in this file is from the run above.\n")
    if args.notes and os.path.exists(args.notes):
        with open(args.notes) as f:
            w(f.read())


if __name__ == "__main__":
    main()
