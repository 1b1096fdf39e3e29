#!/usr/bin/env python3
"""Plugin code in larkbench against the same code under the bare interpreter.

Each program of bench/mix/ is a plugin that does a fixed piece of work a tick and checks its own
result. It runs as the only plugin of a folder of its own, `larkbench --strict --ticks N`, and
under `luajit -joff bench/mix/bare.lua` for the same ticks. Rounds are interleaved: in each, every
program runs once each way, back to back. A run's cost is its process's CPU time (user and
system). What is printed per program is the median of the rounds' ratios (larkbench / bare),
with the lowest and highest, then the geometric mean of the medians.

Usage: mix.py LARKBENCH [--rounds N] [--ticks N] [PROGRAM...]
"""
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MIX = os.path.join(HERE, "mix")


def cpu_seconds(argv, cwd):
    pid = os.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, 1)
            os.dup2(devnull, 2)
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"mix: {' '.join(argv)} exited with {code} in {cwd}")
    return usage.ru_utime + usage.ru_stime


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    larkbench = os.path.abspath(args.pop(0))
    rounds, ticks, names = 11, 100, []
    while args:
        a = args.pop(0)
        if a == "--rounds":
            rounds = int(args.pop(0))
        elif a == "--ticks":
            ticks = int(args.pop(0))
        else:
            names.append(a)
    if not names:
        names = sorted(f[:-4] for f in os.listdir(MIX) if f.endswith(".lua") and f != "bare.lua")
    work = tempfile.mkdtemp(prefix="larkbench-mix-")
    try:
        for n in names:
            os.makedirs(os.path.join(work, n))
            shutil.copy(os.path.join(MIX, n + ".lua"), os.path.join(work, n, n + ".lua"))
        ratios = {n: [] for n in names}
        for _ in range(rounds):
            for n in names:
                folder = os.path.join(work, n)
                bare = cpu_seconds(["luajit", "-joff", os.path.join(MIX, "bare.lua"), n + ".lua",
                                    str(ticks)], folder)
                ours = cpu_seconds([larkbench, "--strict", "--ticks", str(ticks), n + ".lua"], folder)
                ratios[n].append(ours / bare)
        print(f"{rounds} interleaved rounds, {ticks} ticks a run, process CPU time; "
              "ratio = larkbench / luajit -joff, median [lowest, highest]\n")
        medians = []
        for n in names:
            r = ratios[n]
            m = statistics.median(r)
            medians.append(m)
            print(f"{n:10} {m:5.2f}x [{min(r):.2f}, {max(r):.2f}]")
        geo = math.exp(sum(math.log(m) for m in medians) / len(medians))
        print(f"\n{'geomean':10} {geo:5.2f}x   (highest {max(medians):.2f}x)")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
