#!/usr/bin/env python3
"""Measures what the derive costs a user's build, and writes JSON for bench_table.py.

Three crates with the same five fields (benches/build-cost), each field used once by the same
operations: `ours` derives them, `pasted` is
`ours` with each derive replaced by its expansion (printed by zelvor-expand, so no proc macro
runs and the derive crate is not built), and `ark` declares them with ark-ff's derive. Each is
built from clean with `cargo build --timings` (dev and release), then its own crate alone is
rebuilt a few times. The derive's share of a build is what `ours` costs over `pasted`: the
same code to compile, without the proc macro.

Usage: build_cost.py --repo DIR --expand ZELVOR_EXPAND --work DIR --out FILE [--rebuilds N]
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import time


def run_build(crate, target, release, timings):
    cmd = ["cargo", "build", "--quiet"]
    if release:
        cmd.append("--release")
    if timings:
        cmd.append("--timings")
    env = dict(os.environ, CARGO_TARGET_DIR=target, CARGO_INCREMENTAL="0")
    # The measured build is a user's: no warnings-as-errors switch of our own CI.
    env.pop("ZELVOR_WERROR", None)
    started = time.monotonic()
    subprocess.run(cmd, cwd=crate, env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.monotonic() - started


def unit_times(target):
    """{unit label: seconds} from the latest cargo timing report."""
    with open(os.path.join(target, "cargo-timings", "cargo-timing.html")) as f:
        html = f.read()
    data = json.loads(re.search(r"const UNIT_DATA = (\[.*?\]);\n", html, re.S).group(1))
    out = {}
    for unit in data:
        label = unit["name"] + (f" {unit['target'].strip()}" if unit["target"].strip() else "")
        out[label] = out.get(label, 0.0) + unit["duration"]
    return out


def new_crate(ours, dest, package, zelvor_dependency):
    """Makes `dest` a crate named `package` on `ours`'s lock file, depending on zelvor as
    `zelvor_dependency` says, and yields each source of `ours` (name, path, text) for the caller
    to write into it."""
    if os.path.exists(dest):
        shutil.rmtree(dest)
    os.makedirs(os.path.join(dest, "src"))
    with open(os.path.join(dest, "Cargo.toml"), "w") as f:
        f.write(
            f'[package]\nname = "{package}"\nversion = "0.0.0"\nedition = "2021"\n'
            'publish = false\n\n[workspace]\n\n[dependencies]\n'
            f'zelvor = {{ {zelvor_dependency} }}\n'
        )
    shutil.copy(os.path.join(ours, "Cargo.lock"), os.path.join(dest, "Cargo.lock"))
    for name in sorted(os.listdir(os.path.join(ours, "src"))):
        src = os.path.join(ours, "src", name)
        with open(src) as f:
            yield name, src, f.read()


def make_pasted(ours, expand, dest, zelvor_path):
    """`ours` with each derive replaced by its expansion."""
    for name, src, text in new_crate(ours, dest, "build-cost-pasted", f'path = "{zelvor_path}"'):
        if "derive(zelvor::PrimeField)" in text:
            expansion = subprocess.run(
                [expand, src], check=True, capture_output=True, text=True
            ).stdout
            struct = "\n".join(l for l in text.splitlines() if not l.startswith("#["))
            text = struct + "\n" + expansion
        elif name == "lib.rs":
            # A derive's expansion is not linted as the user's code; pasted, it would be, and
            # printing thousands of warnings would cost `pasted` time `ours` never spends.
            text = "#![allow(warnings)]\n" + text
        with open(os.path.join(dest, "src", name), "w") as f:
            f.write(text)


# The limbs each field takes under the constant-time arithmetic's rule (2^(64N) > m) where it
# differs from the default's (2^(64N) >= 2m): full-width secp256k1 and Goldilocks.
CT_LIMBS = {"secp256k1.rs": ("[u64; 5]", "[u64; 4]"), "goldilocks.rs": ("[u64; 2]", "[u64; 1]")}


def make_ct(ours, dest, zelvor_path):
    """`ours` with every field derived with the constant-time arithmetic."""
    dependency = f'path = "{zelvor_path}", features = ["derive"]'
    for name, _, text in new_crate(ours, dest, "build-cost-ct", dependency):
        text = text.replace("#[derive(zelvor::PrimeField)]\n",
                            "#[derive(zelvor::PrimeField)]\n"
                            '#[PrimeFieldArithmetic = "constant-time"]\n')
        if name in CT_LIMBS:
            text = text.replace(*CT_LIMBS[name])
        with open(os.path.join(dest, "src", name), "w") as f:
            f.write(text)


def measure(crate, work, name, release, rebuilds):
    target = os.path.join(work, f"target-{name}-{'release' if release else 'dev'}")
    if os.path.exists(target):
        shutil.rmtree(target)
    clean = run_build(crate, target, release, timings=True)
    units = unit_times(target)
    times = []
    for _ in range(rebuilds):
        for src in os.listdir(os.path.join(crate, "src")):
            os.utime(os.path.join(crate, "src", src))
        times.append(run_build(crate, target, release, timings=False))
    return {"clean": clean, "units": units, "rebuild": statistics.median(times)}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--repo", required=True)
    p.add_argument("--expand", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--rebuilds", type=int, default=5)
    p.add_argument("--ct", action="store_true",
                   help="also a crate of the same fields with the constant-time arithmetic")
    args = p.parse_args()

    repo = os.path.abspath(args.repo)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    ours = os.path.join(repo, "benches", "build-cost", "ours")
    ark = os.path.join(repo, "benches", "build-cost", "ark")
    pasted = os.path.join(work, "pasted")
    make_pasted(ours, os.path.abspath(args.expand), pasted, os.path.join(repo, "zelvor"))
    crates = [("ours", ours), ("pasted", pasted), ("ark", ark)]
    if args.ct:
        ct = os.path.join(work, "ct")
        make_ct(ours, ct, os.path.join(repo, "zelvor"))
        crates.append(("ct", ct))

    results = {}
    for release in (False, True):
        profile = "release" if release else "dev"
        for name, crate in crates:
            results[(profile, name)] = measure(crate, work, name, release, args.rebuilds)

    def s(v):
        return f"{v:.2f} s"

    rows, summary = [], []
    for profile in ("dev", "release"):
        o, p_, a = (results[(profile, n)] for n in ("ours", "pasted", "ark"))
        c = results.get((profile, "ct"))
        core = o["units"].get("zelvor-derive build-script (run)", 0.0)
        shim = o["units"].get("zelvor-derive", 0.0)
        ark_macros = a["units"].get("ark-ff-macros", 0.0) + a["units"].get("ark-ff-asm", 0.0)
        user = lambda r, n: r["units"].get(f"build-cost-{n}", 0.0)  # noqa: E731
        ct_core = c["units"].get("zelvor-derive build-script (run)", 0.0) if c else 0.0
        ct_shim = c["units"].get("zelvor-derive", 0.0) if c else 0.0
        rows += [
            {"profile": profile, "what": "clean build, wall", "ours": s(o["clean"]),
             "pasted": s(p_["clean"]), "ark": s(a["clean"]), "ct": c and s(c["clean"])},
            {"profile": profile, "what": "of which the derive crate: C++ core (build script) + "
             "shim / ark-ff-macros + ark-ff-asm",
             "ours": f"{s(core)} + {s(shim)}", "pasted": "–", "ark": s(ark_macros),
             "ct": c and f"{s(ct_core)} + {s(ct_shim)}"},
            {"profile": profile, "what": "the five-field crate itself (in the clean build)",
             "ours": s(user(o, "ours")), "pasted": s(user(p_, "pasted")), "ark": s(user(a, "ark")),
             "ct": c and s(user(c, "ct"))},
            {"profile": profile, "what": "rebuild of the five-field crate alone (median)",
             "ours": s(o["rebuild"]), "pasted": s(p_["rebuild"]), "ark": s(a["rebuild"]),
             "ct": c and s(c["rebuild"])},
        ]
        clean_share = (o["clean"] - p_["clean"]) / o["clean"]
        rebuild_share = (o["rebuild"] - p_["rebuild"]) / o["rebuild"]
        summary.append(
            f"**{profile}**: the derive's share of a clean build is "
            f"{100 * clean_share:.0f} % ({s(o['clean'] - p_['clean'])} of {s(o['clean'])}; "
            f"the C++ core's compile in the build script alone is {s(core)}); of a rebuild of "
            f"the crate that uses it, {100 * rebuild_share:.0f} % "
            f"({s(o['rebuild'] - p_['rebuild'])} of {s(o['rebuild'])}: five expansions). "
            f"Goal < 5 %: clean build **{'met' if clean_share < 0.05 else 'not met'}**, "
            f"rebuild **{'met' if rebuild_share < 0.05 else 'not met'}**."
        )
    out = {
        "description": (
            "Clean `cargo build` and `cargo build --release` (own target directory, "
            "`CARGO_INCREMENTAL=0`) of a crate with the five fields of the example "
            "(BLS12-381 Fr and Fq, secp256k1, Goldilocks, Curve25519). *ours*: derived with "
            "zelvor. *pasted*: the same crate with each derive replaced by its expansion, so "
            "the difference is the proc macro's cost. *ark*: the same fields declared with "
            "ark-ff's `MontConfig` derive. Each field's module also has a function that uses "
            "every kind of operation once (arithmetic, `invert`, `sqrt`, `pow`, the byte "
            "conversions, `==`), the same on both sides, so that each build compiles the code a "
            "crate that uses its fields compiles (ark-ff's is generic, and only instantiated "
            "where it is used). Rebuild: only the five-field crate, after touching "
            f"its sources, median of {args.rebuilds}. Cargo's timing report gives the units."
            + (" *ours, constant time*: the same crate with every field derived with "
               "`#[PrimeFieldArithmetic = \"constant-time\"]` (secp256k1 in 4 limbs, Goldilocks "
               "in 1)." if args.ct else "")
        ),
        "rows": rows,
        "summary": summary,
        "raw": {f"{k[0]}/{k[1]}": v for k, v in results.items()},
    }
    with open(args.out, "w") as f:
        json.dump(out, f, indent=1)


if __name__ == "__main__":
    main()
