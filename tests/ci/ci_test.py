#!/usr/bin/env python3
"""larkbench in CI: byte-stable runs, --expect, --strict and --json, end to end.

Usage: ci_test.py LARKBENCH REPO GROUP, GROUP one of:
  stable  two --virtual-time runs of every example plugin (examples/plugins/*.lua) print the same
          bytes, plain and with every --allow-* grant; so do runs of an override session, and
          runs of each example plugin with its scenario (examples/scenarios/NAME.lua, run with the
          command line on its top line)
  expect  --expect passes on an unchanged plugin, fails with its diff and status 6 after a
          one-line change, and --expect-update rewrites the file
  strict  --strict's status and closing line for clean, erring, timing-out, auto-disabled,
          overdrawing plugins and an erring companion; 6 wins over 5
  json    every line of --json runs of the examples (also with their scenarios), the fixtures
          here and the hostile table (tests/hostile/) is one ASCII line of JSON that matches
          docs/larkbench.schema.json; a companion's ops are those it publishes as the target; no
          plugin text adds or forges a line
  tests   larkbench test on the example tests (examples/tests/): every test passes; -j 4 gives
          the same report as -j 1, and the same JUnit XML but for its measured times; two runs
          report the same bytes
The fixture plugins are in tests/ci/plugins/<name>/x.lua (c.lua: a companion).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

BIN, REPO, GROUP = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
FIXTURES = os.path.join(REPO, "tests", "ci", "plugins")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def run(args, cwd=None):
    """Runs larkbench; returns (status, stdout bytes, stderr text)."""
    p = subprocess.run([BIN] + args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=600)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def fixture(name):
    return os.path.join(FIXTURES, name, "x.lua")


def examples():
    folder = os.path.join(REPO, "examples", "plugins")
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".lua"))


GRANTS = ["--allow-keys", "--allow-mouse", "--allow-override"]


def scenario_runs():
    """Each example plugin with its scenario: (what, the arguments of its top line, its ticks).

    A scenario's top line is the command that runs it, "-- larkbench ARGS", with paths relative to
    the repository; it runs under --virtual-time, names its own file and ends with its plugin's.
    """
    runs = []
    for plugin in examples():
        name = os.path.basename(plugin)
        scenario = os.path.join("examples", "scenarios", name)
        what = f"examples/scenarios/{name}"
        if not check(os.path.exists(os.path.join(REPO, scenario)), f"{what}: no scenario for {name}"):
            continue
        with open(os.path.join(REPO, scenario)) as f:
            top = f.readline().split()
        if not check(top[:2] == ["--", "larkbench"], f"{what}: its top line is no command line"):
            continue
        args = top[2:]
        check("--virtual-time" in args, f"{what}: its command line has no --virtual-time")
        check(args[-1:] == [os.path.join("examples", "plugins", name)],
              f"{what}: its command line does not end with examples/plugins/{name}")
        check(f"--scenario {scenario}" in " ".join(args), f"{what}: its command line does not run it")
        ticks = int(args[args.index("--ticks") + 1]) if "--ticks" in args else 3
        runs.append((what, args, ticks))
    return runs


def group_stable():
    targets = [(p, []) for p in examples()] + [(p, GRANTS) for p in examples()]
    targets.append((fixture("dodge"), GRANTS + ["--ticks", "200", "--held-keys", "w"]))
    for path, extra in targets:
        args = ["--virtual-time", "--ticks", "40"] + extra + [path]
        first, second = run(args), run(args)
        what = " ".join(args)
        check(first[0] == 0, f"{what}: exit {first[0]}: {first[2]}")
        check(first == second, f"{what}: two runs differ")
        check(b"?ms" in first[1], f"{what}: no measured duration shows as ?ms")
    # Every example with its scenario: a clean run, the same bytes twice, and the scenario's
    # calls in it.
    for what, args, _ in scenario_runs():
        first, second = run(args, cwd=REPO), run(args, cwd=REPO)
        check(first[0] == 0, f"{what}: exit {first[0]}: {first[2]}")
        check(first == second, f"{what}: two runs differ")
        check(b"\nscenario: " in first[1], f"{what}: no scenario line")
    # The 100 ms session begun on tick 1 ends at the frame of tick 3, and the cooldown lets the
    # next begin in 3 s later, on tick 64, every time.
    _, out, _ = run(["--virtual-time", "--ticks", "70"] + GRANTS + [fixture("dodge")])
    blocks = out.decode().split("\ntick ")
    ends = [b.split(" ", 1)[0] for b in blocks[1:] if "OVERRIDE END" in b]
    starts = [b.split(" ", 1)[0] for b in blocks if "OVERRIDE START" in b]
    check(ends[:2] == ["2", "65"], f"override sessions end before ticks {ends}")
    check(len(starts) == 2, f"override sessions start {len(starts)} times")


def group_expect():
    tmp = tempfile.mkdtemp()
    try:
        plugin = os.path.join(tmp, "x.lua")
        shutil.copy(fixture("golden"), plugin)
        golden = os.path.join(tmp, "golden.txt")
        base = ["--virtual-time", "--ticks", "3", "--quiet"]
        status, out, err = run(base + ["--expect", golden, plugin])
        check(status == 2, f"--expect of a missing file: exit {status}")
        check(err == f"--expect: open {golden}: No such file or directory (run once with "
                     "--expect-update to write it)\n", f"missing file: {err!r}")

        status, out, err = run(base + ["--expect", golden, "--expect-update", plugin])
        check(status == 0 and err == "", f"--expect-update: exit {status}: {err}")
        with open(golden, "rb") as f:
            check(f.read() == out, "--expect-update wrote something else than it printed")
        plain = run(base + [plugin])
        check(plain[1] == out, "--expect-update changed what the run prints")

        status, out2, err = run(base + ["--expect", golden, plugin])
        check((status, err, out2) == (0, "", out), f"--expect on the same plugin: exit {status}: {err}")

        with open(plugin) as f:
            text = f.read()
        with open(plugin, "w") as f:
            f.write(text.replace('"tick " .. n', '"tock " .. n'))
        status, out3, err = run(base + ["--expect", golden, plugin])
        check(status == 6, f"--expect after a change: exit {status}")
        want = (f"\n--expect: standard output differs from {golden} (- expected, + this run):\n"
                f"--- {golden}\n"
                "+++ standard output\n"
                "@@ -2,15 +2,15 @@\n"
                " x.lua — x.lua\n"
                " \n"
                " tick 1 (?ms, 2 draw call(s))\n"
                '-  text           10,20 FFFFFFFF "tick 1"\n'
                '+  text           10,20 FFFFFFFF "tock 1"\n'
                '   hud.print     top-left     FFFFFFFF "steady"\n'
                " \n"
                " tick 2 (?ms, 2 draw call(s))\n"
                '-  text           10,20 FFFFFFFF "tick 2"\n'
                '+  text           10,20 FFFFFFFF "tock 2"\n'
                '   hud.print     top-left     FFFFFFFF "steady"\n'
                " \n"
                " tick 3 (?ms, 2 draw call(s))\n"
                '-  text           10,20 FFFFFFFF "tick 3"\n'
                '+  text           10,20 FFFFFFFF "tock 3"\n'
                '   hud.print     top-left     FFFFFFFF "steady"\n'
                " \n"
                " keys pressed: none (--allow-keys not set, so any attempts were refused)\n")
        check(err == want, f"the diff after a change:\n{err}")
        check(out3 == plain[1].replace(b'"tick ', b'"tock '), "the failing run's output")

        # --strict fails too: the diff's 6 wins over 5.
        shutil.copy(fixture("errs"), plugin)
        status, _, err = run(base + ["--strict", "--expect", golden, plugin])
        check(status == 6, f"--strict and --expect both failing: exit {status}")
        check(err.startswith("\n--strict: x.lua raised 1 error(s)\n\n--expect: "), err)

        # --expect-update accepts the change; --strict's status stays.
        status, out4, err = run(base + ["--strict", "--expect", golden, "--expect-update", plugin])
        check(status == 5, f"--expect-update under a failing --strict: exit {status}")
        with open(golden, "rb") as f:
            check(f.read() == out4, "--expect-update did not rewrite the file")
        status, _, err = run(base + ["--strict", "--expect", golden, plugin])
        check(status == 5 and "--expect" not in err, f"after the update: exit {status}: {err}")
    finally:
        shutil.rmtree(tmp)


def group_strict():
    cases = [
        ("clean", [], 0, ""),
        ("errs", [], 5, "\n--strict: x.lua raised 1 error(s)\n"),
        ("loops", ["--ticks", "2"], 5, "\n--strict: x.lua raised 2 error(s), timed out 2 time(s)\n"),
        ("disabled", ["--ticks", "7"], 5,
         "\n--strict: x.lua raised 5 error(s), was auto-disabled\n"),
        ("overdraws", [], 5, "\n--strict: x.lua drew past the 2000-op limit on 3 tick(s)\n"),
        ("companion", ["--with=c.lua", "--ticks", "2"], 5,
         "\n--strict: c.lua raised 2 error(s)\n"),
    ]
    for name, extra, want_status, want_err in cases:
        status, _, err = run(["--virtual-time", "--quiet", "--strict"] + extra + [fixture(name)])
        check((status, err) == (want_status, want_err),
              f"--strict {name}: exit {status}, want {want_status}; stderr {err!r}")
        status, _, err = run(["--virtual-time", "--quiet"] + extra + [fixture(name)])
        check((status, err) == (0, ""), f"{name} without --strict: exit {status}: {err!r}")


def validator():
    try:
        import jsonschema
    except ImportError:
        sys.exit("python3-jsonschema is missing: scripts/bootstrap.sh installs it")
    with open(os.path.join(REPO, "docs", "larkbench.schema.json")) as f:
        schema = json.load(f)
    cls = jsonschema.validators.validator_for(schema)
    cls.check_schema(schema)
    return cls(schema)


def json_lines(what, status, out, v, ticks=None):
    """Checks one --json run's output; returns its objects."""
    objs = []
    check(out.endswith(b"\n") or out == b"", f"{what}: output does not end with a line end")
    try:
        text = out.decode("ascii")
    except UnicodeDecodeError:
        check(False, f"{what}: output is not all ASCII")
        return objs
    lines = text.split("\n")[:-1]
    # No character any line reader splits at (U+2028, U+0085, a form feed...) is left raw.
    check(len(text.splitlines()) == len(lines), f"{what}: a line reader sees other lines")
    for n, line in enumerate(lines, 1):
        try:
            obj = json.loads(line)
        except ValueError as e:
            check(False, f"{what}: line {n} is not JSON ({e}): {line[:200]}")
            continue
        errors = sorted(v.iter_errors(obj), key=lambda e: list(e.path))
        for e in errors[:3]:
            check(False, f"{what}: line {n}: {e.message} at {list(e.path)}: {line[:300]}")
        objs.append(obj)
    if status == 0:
        check(objs and objs[-1]["type"] == "summary" or
              any(o["type"] == "summary" for o in objs), f"{what}: no summary")
        if ticks is not None:
            got = [o["tick"] for o in objs if o["type"] == "tick"]
            check(got == list(range(1, ticks + 1)), f"{what}: tick lines {got}")
    return objs


def hostile_rows():
    rows = os.path.join(REPO, "tests", "hostile")
    for name in sorted(os.listdir(rows)):
        row = os.path.join(rows, name)
        if not os.path.isdir(row) or os.path.exists(os.path.join(row, "stdout_to")):
            continue  # a row whose output goes to /dev/full prints nothing to check
        yield name, row


def group_json():
    v = validator()
    runs = []
    for path in examples():
        runs.append((path, ["--ticks", "5"]))
        runs.append((path, ["--ticks", "5", "--virtual-time", "--entities", "--hit-every", "2",
                            "--ability-at", "2", "--terrain", "town"] + GRANTS))
    for name in ["clean", "errs", "loops", "disabled", "overdraws", "dodge", "golden"]:
        runs.append((fixture(name), ["--ticks", "5", "--virtual-time"] + GRANTS +
                     ["--held-keys", "w"]))
    runs.append((fixture("companion"), ["--ticks", "3", "--with=c.lua"]))
    for path, extra in runs:
        status, out, err = run(["--json"] + extra + [path])
        json_lines(f"--json {' '.join(extra)} {path}", status, out, v, ticks=5 if
                   "--with=c.lua" not in extra else 3)
        check(status == 0, f"{path}: exit {status}: {err}")

    for what, args, ticks in scenario_runs():
        status, out, err = run(["--json"] + args, cwd=REPO)
        objs = json_lines(f"--json {what}", status, out, v, ticks=ticks)
        check(status == 0, f"--json {what}: exit {status}: {err}")
        check(any(o["type"] == "scenario" for o in objs), f"--json {what}: no scenario line")

    tmp = tempfile.mkdtemp()
    try:
        for name, row in hostile_rows():
            work = os.path.join(tmp, name)
            shutil.copytree(row, work, symlinks=True)
            if os.path.exists(os.path.join(work, "setup")):
                subprocess.run(["bash", "./setup"], cwd=work, check=True)
            args = ["--ticks", "6", "x.lua", "--with", "c.lua"]
            if os.path.exists(os.path.join(work, "args")):
                with open(os.path.join(work, "args")) as f:
                    args = f.read().splitlines()
            status, out, err = run(["--json"] + args, cwd=work)
            json_lines(f"hostile/{name}", status, out, v)
    finally:
        shutil.rmtree(tmp)

    # Every running plugin's ops are in the tick lines, in one form: what a companion published
    # (op_list, beside its count) is what the same plugin publishes as the target.
    folder = os.path.join(REPO, "examples", "plugins")
    pair = ["hello.lua", "vitals_hud.lua"]
    ticks = []
    for target, companion in [pair, pair[::-1]]:
        status, out, err = run(["--json", "--virtual-time", "--ticks", "3", "--with=" + companion,
                                os.path.join(folder, target)])
        objs = json_lines(f"{target} with {companion}", status, out, v, ticks=3)
        ticks.append([o for o in objs if o["type"] == "tick"])
    for n, (one, other) in enumerate(zip(*ticks), 1):
        for mine, theirs in [(one, other), (other, one)]:
            c = mine["companions"][0]
            check(c["op_list"] == theirs["ops"] and c["op_list"],
                  f"tick {n}: {c['file']}'s op_list {c['op_list']} is not its ops as the target, "
                  f"{theirs['ops']}")
            check(c["ops"] == len(c["op_list"]), f"tick {n}: {c['file']} counts {c['ops']} ops "
                  f"but lists {len(c['op_list'])}")

    # A plugin whose name, log text, op text, key and error hold line breaks and a forged tick
    # line adds no line and forges none; its bytes that are not UTF-8 come back exactly in _q.
    status, out, err = run(["--json", "--ticks", "2", "--virtual-time", "--allow-keys",
                            fixture("forge")])
    objs = json_lines("forge", status, out, v, ticks=2)
    forged = '\n{"type":"tick","tick":99,"ms":0,"ops":[],"error":null,"companions":[]}\n'
    target = [o for o in objs if o["type"] == "target"]
    check(len(target) == 1 and target[0]["name"] == "Evil" + forged, f"target line {target}")
    loaded = [o for o in objs if o["type"] == "log" and o["text"].startswith("[Evil")]
    check(len(loaded) == 1, f"the on_load log line: {loaded}")
    if loaded:
        o = loaded[0]
        check(o["plugin"] == "x.lua", f"log line's plugin: {o['plugin']}")
        check(o["text"] == "[Evil" + forged + "] loaded" + forged +
              "\u2028\u2029\u0085 and \ufffd\ufffd cut \ufffd", f"log text {o['text']!r}")
        check(o.get("text_q") == '"[Evil\\n{\\"type\\":\\"tick\\",\\"tick\\":99,\\"ms\\":0,'
              '\\"ops\\":[],\\"error\\":null,\\"companions\\":[]}\\n] loaded\\n{\\"type\\":'
              '\\"tick\\",\\"tick\\":99,\\"ms\\":0,\\"ops\\":[],\\"error\\":null,\\"companions\\":'
              '[]}\\n\\u2028\\u2029\\u0085 and \\xff\\xfe cut \\xe2\\x80"',
              f"log text_q {o.get('text_q')!r}")
    ticks = [o for o in objs if o["type"] == "tick"]
    if check(len(ticks) == 2, f"{len(ticks)} tick lines"):
        op = ticks[0]["ops"][0]
        check(op["text"] == "op" + forged + "\ufffd", f"op text {op['text']!r}")
        check(op.get("text_q") == '"op\\n{\\"type\\":\\"tick\\",\\"tick\\":99,\\"ms\\":0,'
              '\\"ops\\":[],\\"error\\":null,\\"companions\\":[]}\\n\\xff"',
              f"op text_q {op.get('text_q')!r}")
        check(ticks[0]["error"] is None, f"tick 1 error {ticks[0]['error']!r}")
        check(ticks[1]["error"] == "x.lua:11: fails" + forged, f"tick 2 error {ticks[1]['error']!r}")
    rows = [o for o in objs if o["type"] == "log" and o["text"].startswith("plugins:   x.lua")]
    check([o["plugin"] for o in rows] == ["x.lua"], f"the permission row's plugin {rows}")
    taps = [o for o in objs if o["type"] == "attempt"]
    check(len(taps) == 2 and all(t["code"] == "undeclared" and t["key"].startswith("1\n{")
                                 for t in taps), f"tap attempts {taps}")


def junit_without_times(path):
    """The JUnit XML file as a comparable tree: every element's tag, attributes less "time", and
    text, in order."""

    def shape(e):
        attrs = sorted((k, v) for k, v in e.attrib.items() if k != "time")
        return (e.tag, attrs, (e.text or "").strip(), [shape(c) for c in e])

    return shape(ET.parse(path).getroot())


def group_tests():
    folder = os.path.join(REPO, "examples", "tests")
    with tempfile.TemporaryDirectory() as tmp:
        reports = {}
        for jobs in ("1", "4"):
            xml = os.path.join(tmp, f"j{jobs}.xml")
            status, out, err = run(["test", "-j", jobs, "--junit", xml, "examples/tests"], cwd=REPO)
            check(status == 0, f"larkbench test -j {jobs} examples/tests: exit {status}: {err}")
            check(err == "", f"-j {jobs}: error stream {err!r}")
            reports[jobs] = (out, junit_without_times(xml))
        out1, xml1 = reports["1"]
        check(out1 == reports["4"][0], "-j 4 reports other bytes than -j 1")
        check(xml1 == reports["4"][1], "-j 4 writes other JUnit XML than -j 1 (times aside)")
        check(run(["test", "examples/tests"], cwd=REPO)[1] == out1, "two runs report differently")
        lines = out1.decode().splitlines()
        check(lines and lines[-1].endswith(" passed, 0 failed"), f"closing line {lines[-1:]}")
        check(not any(l.startswith("FAIL") for l in lines), "a FAIL line")
        # Every example plugin has its test file, and each file reports as a suite of its own.
        plugins = sorted(f[:-4] for f in os.listdir(os.path.join(REPO, "examples", "plugins"))
                         if f.endswith(".lua"))
        tests = sorted(f[:-len("_test.lua")] for f in os.listdir(folder) if f.endswith("_test.lua"))
        check(plugins == tests, f"example plugins {plugins} against test files {tests}")
        suites = [c[1] for c in xml1[3]]
        check(len(suites) == len(tests), f"{len(suites)} testsuite elements for {len(tests)} files")


groups = {"stable": group_stable, "expect": group_expect, "strict": group_strict,
          "json": group_json, "tests": group_tests}
groups[GROUP]()
for f in failures:
    print("FAIL", f)
print(f"{GROUP}: {len(failures)} failure(s)")
sys.exit(1 if failures else 0)
