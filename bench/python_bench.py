#!/usr/bin/python3
"""cmc7.valida_lote against pure Python and against the command-line tool.

On one generated file of captured bands (about 90% valid in assorted
layouts, the rest a changed digit, 29 or 31 digits, empty lines, garbage),
in one run:

  - cmc7.valida_lote on the file's bytes (one call; the file read included),
    and on a list of its lines;
  - a straightforward pure-Python validator, written here for the comparison
    only (the module itself has no rule of its own);
  - the command-line tool's `cmc7 valida --contagem` on the same file.

All three must agree on every line before any time is printed.

    /usr/bin/python3 bench/python_bench.py [--linhas 1000000]

Builds (or brings up to date) the module and the tool in build-bench-python/
(Release); the file is kept in bench/out/.
"""

import argparse
import os
import random
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def build(tree: Path) -> None:
    # Incremental: quick when nothing changed, never a stale module.
    subprocess.run(
        [ROOT / "scripts" / "build.sh", tree, "-DCMAKE_BUILD_TYPE=Release", "-DCMC7_BUILD_PYTHON=ON",
         "-DCMC7_BUILD_CLI=ON", "-DCMC7_BUILD_APP=OFF", "-DCMC7_BUILD_TESTS=OFF",
         f"-DPython3_EXECUTABLE={sys.executable}"],
        check=True, stdout=subprocess.DEVNULL,
    )


def make_file(cmc7, path: Path, count: int) -> None:
    rng = random.Random(20261215)

    def digits(n: int) -> str:
        return "".join(rng.choice("0123456789") for _ in range(n))

    out = []
    for _ in range(count):
        band = cmc7.gera(banco=digits(3), agencia=digits(4), compe=digits(3), cheque=digits(6),
                         conta=digits(10), prefixo=digits(3) if rng.random() < 0.2 else "")
        d = cmc7.le(band).numeros
        p = rng.random()
        if p < 0.90:
            line = rng.choice([
                band,
                " ".join([d[0:3], d[3:7], d[7], d[8:11], d[11:17], d[17], d[18], d[19:29], d[29]]),
                d,
                "Banda: " + band,
            ])
        elif p < 0.93:
            k = rng.randrange(1, 8)
            line = band[:k] + str((int(band[k]) + 1) % 10) + band[k + 1:]
        elif p < 0.95:
            line = band[:20] + band[21:]
        elif p < 0.97:
            line = band[:20] + "7" + band[20:]
        elif p < 0.98:
            line = ""
        else:
            line = "".join(chr(rng.randrange(33, 127)) for _ in range(rng.randrange(20, 45)))
        out.append(line)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(("\n".join(out) + "\n").encode("ascii"))


# ---- The pure-Python validator: only for this comparison ----------------------

def modulo10(values: list[int]) -> int:
    total = 0
    for i, v in enumerate(reversed(values)):
        product = v * 2 if i % 2 == 0 else v
        total += product // 10 + product % 10
    return (10 - total % 10) % 10


def valida_python(line: bytes) -> bool:
    d = [c - 48 for c in line[:255] if 48 <= c <= 57]
    return (len(d) == 30 and d[7] == modulo10(d[8:18]) and d[18] == modulo10(d[0:7])
            and d[29] == modulo10(d[19:29]))


def lines_of(data: bytes) -> list[bytes]:
    lines = data.split(b"\n")
    return lines[:-1] if lines and lines[-1] == b"" else lines


# ---- Timing ------------------------------------------------------------------------

def best(runs: int, f):
    times, result = [], None
    for _ in range(runs):
        t0 = time.perf_counter()
        result = f()
        times.append(time.perf_counter() - t0)
    return min(times), result


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linhas", type=int, default=1_000_000, help="lines in the generated file")
    parser.add_argument("--build", type=Path, default=ROOT / "build-bench-python", help="build tree")
    args = parser.parse_args()

    build(args.build)
    sys.path.insert(0, str(args.build / "python"))
    import cmc7

    tool = args.build / "cli" / "cmc7"
    path = ROOT / "bench" / "out" / f"python-bands-{args.linhas}.txt"
    if not path.exists():
        make_file(cmc7, path, args.linhas)

    def read() -> bytes:
        with open(path, "rb") as f:
            return f.read()

    data = read()
    lines = lines_of(data)
    text_lines = [line.decode("ascii") for line in lines]

    batch, verdicts = best(5, lambda: cmc7.valida_lote(read()))
    listed, listed_verdicts = best(5, lambda: cmc7.valida_lote(text_lines))
    per_call, per_call_verdicts = best(2, lambda: [cmc7.valida(line) for line in text_lines])
    python, python_verdicts = best(2, lambda: [valida_python(line) for line in lines_of(read())])

    def run_tool():
        return subprocess.run([tool, "valida", "--contagem", path], capture_output=True, text=True)

    counted, tool_run = best(5, run_tool)
    tool_valid = int(tool_run.stdout.splitlines()[1].split("\t")[1])

    valid = sum(verdicts)
    assert len(verdicts) == len(lines), "valida_lote: one verdict per line"
    assert verdicts == listed_verdicts == per_call_verdicts == python_verdicts, "the validators disagree"
    assert tool_valid == valid, f"the tool counts {tool_valid} valid lines, the module {valid}"

    size = path.stat().st_size / 1e6
    print(f"file: {path.relative_to(ROOT)} ({size:.0f} MB, {len(lines)} lines, {valid} valid)")
    print(f"cmc7.valida_lote(file bytes)          {batch:7.3f} s")
    print(f"cmc7.valida_lote(list of str)         {listed:7.3f} s")
    print(f"[cmc7.valida(l) for l in list]        {per_call:7.3f} s")
    print(f"pure Python                           {python:7.3f} s   "
          f"{python / batch:6.1f}x valida_lote's time (target >= 20)")
    print(f"cmc7 valida --contagem (the tool)     {counted:7.3f} s   "
          f"valida_lote takes {batch / counted:.2f}x the tool's time (target <= 3)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
