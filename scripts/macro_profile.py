#!/usr/bin/env python3
"""Where one build's proc-macro invocations spend their time, from a perf profile.

Rebuilds the five-field crate of benches/build-cost/ours (dev profile, frame pointers on so
the profile can walk the proc macro's Rust frames) under `perf record -g`, then reads the
inclusive sample counts of the shim's and the core's entry points in the compiler's process:

- the whole derive (`zelvor_derive::prime_field`),
- the C++ core behind the C ABI (`zelvor_core_prime_field`),
- the shim's encoding of the input (`zelvor_derive::encode`),
- the shim's decoding and rebuilding of the output (texts through the compiler's lexer, the rest token by token) (`zelvor_derive::decode_result`;
  this includes the compiler's side of every token it creates through the proc-macro bridge),
- and the conversion of the result into the compiler's token stream.

Writes JSON for bench_table.py. Usage: macro_profile.py --repo DIR --work DIR --out FILE
"""

import argparse
import json
import os
import re
import shutil
import subprocess

FREQ = 10000
PARTS = [
    ("whole derive", r"^zelvor_derive::prime_field$"),
    ("C++ core (zelvor_core_prime_field)", r"^zelvor_core_prime_field$"),
    ("shim: encode the input", r"^zelvor_derive::encode$"),
    ("shim: decode and rebuild the output", r"^zelvor_derive::decode_result$"),
]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--repo", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--out", required=True)
    args = p.parse_args()
    if shutil.which("perf") is None:
        raise SystemExit("perf not found")
    crate = os.path.join(os.path.abspath(args.repo), "benches", "build-cost", "ours")
    target = os.path.join(os.path.abspath(args.work), "target-profile")
    data = os.path.join(os.path.abspath(args.work), "macro.perf")
    # Frame pointers in the C++ core too, or the samples inside it cannot be walked back to
    # the shim's frames (the build script adds CXXFLAGS to its own flags).
    env = dict(os.environ, CARGO_TARGET_DIR=target, CARGO_INCREMENTAL="0",
               RUSTFLAGS="-C force-frame-pointers=yes",
               CXXFLAGS=(os.environ.get("CXXFLAGS", "") + " -fno-omit-frame-pointer").strip())
    env.pop("ZELVOR_WERROR", None)
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["cargo", "build", "--quiet"], cwd=crate, env=env, check=True, **quiet)
    for src in os.listdir(os.path.join(crate, "src")):
        os.utime(os.path.join(crate, "src", src))
    subprocess.run(["perf", "record", "-F", str(FREQ), "-g", "-o", data, "--", "cargo", "build",
                    "--quiet"], cwd=crate, env=env, check=True, **quiet)
    def report(*extra):
        return subprocess.run(["perf", "report", "-i", data, "--stdio", "-g", "none", "-n",
                               *extra], capture_output=True, text=True, check=True).stdout

    # Every sample of the build, by command: the total the percentages below refer to.
    total = 0
    for line in report("--sort", "comm").splitlines():
        m = re.match(r"\s*[\d.]+%\s+[\d.]+%\s+(\d+)\s+\S", line)
        if m:
            total += int(m.group(1))
    # Inclusive shares: "  10.33%  0.00%  0  [.] zelvor_derive::prime_field"
    share = {}
    for line in report("--children", "--sort", "sym").splitlines():
        m = re.match(r"\s*([\d.]+)%\s+[\d.]+%\s+\d+\s+\[.\]\s+(.*?)\s*$", line)
        if m:
            share.setdefault(m.group(2), float(m.group(1)) / 100)
    ms = {}
    for label, pattern in PARTS:
        ms[label] = sum(v for k, v in share.items() if re.match(pattern, k)) * total / FREQ * 1e3
    whole = ms["whole derive"] or float("nan")
    rows = [{"part": label, "ms": ms[label], "share": ms[label] / whole} for label, _ in PARTS]
    # Rounding of the sample shares can make this a hair below zero.
    rest = max(0.0, whole - sum(ms[label] for label, _ in PARTS[1:]))
    rows.append({"part": "shim: the rest (conversion to the compiler's stream, glue)",
                 "ms": rest, "share": rest / whole})
    with open(args.out, "w") as f:
        json.dump({"fields": 5, "samples": total, "rows": rows}, f, indent=1)


if __name__ == "__main__":
    main()
