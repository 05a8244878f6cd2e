#!/usr/bin/env python3
"""Extracts the machine code of the benchmark crate's probe functions from `--emit asm` output.

For each `probe_*` function (benches/src/lib.rs), follows a direct call into the field
operation when the compiler left it out of line, and counts instructions: all, multiplies,
add/adc and sub/sbb, conditional jumps, and stack stores and loads. Writes JSON for
bench_table.py: {probe: {"counts": {...}, "listing": [...], "callee": name or null}}.

Usage: bench_asm.py FILE.s OUT.json [x86_64|aarch64]   (default x86_64, Intel syntax)
"""

import json
import re
import sys


def functions(path):
    """{label: [instruction lines]} for every function in an Intel-syntax .s file."""
    out, name, body = {}, None, []
    for line in open(path):
        line = line.rstrip("\n")
        m = re.match(r"^([A-Za-z_$.][\w$.]*):", line)
        if m and not line.startswith(".L"):
            if name:
                out[name] = body
            name, body = m.group(1), []
            continue
        if name is None:
            continue
        s = line.strip()
        if s.startswith(".Lfunc_end"):
            out[name], name, body = body, None, []
            continue
        if not s or s.startswith(("#", "//")) or (s.startswith(".") and not s.startswith(".LBB")):
            continue
        body.append(line.replace("\t", " ").strip() if not s.endswith(":") else s)
    return out


def counts(body, arch):
    ins = [l for l in body if not l.endswith(":")]
    op = lambda l: l.split()[0]  # noqa: E731
    if arch == "aarch64":
        return {
            "instructions": len(ins),
            "mul": sum(op(l) in ("mul", "umulh", "madd") for l in ins),
            "add/adc": sum(op(l) in ("add", "adds", "adc", "adcs") for l in ins),
            "sub/sbb": sum(op(l) in ("sub", "subs", "sbc", "sbcs") for l in ins),
            "branches": sum(op(l).startswith("b.") or op(l) in ("cbz", "cbnz", "tbz", "tbnz")
                            for l in ins),
            "stack": sum("[sp" in l for l in ins),
        }
    return {
        "instructions": len(ins),
        "mul": sum(op(l) in ("mul", "mulx", "imul") for l in ins),
        "add/adc": sum(op(l) in ("add", "adc", "adcx", "adox") for l in ins),
        "sub/sbb": sum(op(l) in ("sub", "sbb") for l in ins),
        "branches": sum(op(l).startswith("j") and op(l) != "jmp" for l in ins),
        "stack": sum("[rsp" in l for l in ins),
    }


def main():
    fns = functions(sys.argv[1])
    arch = sys.argv[3] if len(sys.argv) > 3 else "x86_64"
    # A call, or a tail call, into another function of the file.
    call = r"(?:call|jmp)\s+(\S+)" if arch == "x86_64" else r"(?:bl|b)\s+(\S+)"
    out = {}
    for name in sorted(n for n in fns if n.startswith("probe_")):
        body = fns[name]
        callee = None
        for l in body:
            m = re.match(call, l)
            if m and m.group(1) in fns:
                callee = m.group(1)
        if callee:
            body = fns[callee]
        out[name] = {"counts": counts(body, arch), "listing": body, "callee": callee}
    with open(sys.argv[2], "w") as f:
        json.dump(out, f, indent=1)


if __name__ == "__main__":
    main()
