#!/usr/bin/env python3
"""Reads the JUnit XML of `larkbench test` back with a real XML parser.

usage: junit_check.py FAKE_LARKBENCH

FAKE_LARKBENCH is the stand-in built from tests/testing/fake_larkbench.cpp, whose test files
hold the results they give. The check writes files with hostile names and messages (markup
characters, control characters, bytes that are not UTF-8, a file that does not load), runs the
command with one process and with workers, and checks that each XML parses, has the elements
and attributes CI systems read, counts what it holds, and carries each text as it was, with
only the characters XML cannot hold replaced by U+FFFD.
"""
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

FFFD = "\ufffd"


def text(b):
    """A text of the worker record: a JSON string when it is UTF-8, else its bytes in hex."""
    try:
        return b.decode("utf-8")
    except UnicodeDecodeError:
        return {"hex": b.hex()}


def record(tests):
    return json.dumps({"file": "", "loaded": True, "loadError": "", "seconds": 0.5,
                       "tests": [{"path": [text(p) for p in path], "name": text(name),
                                  "outcome": outcome, "message": text(msg),
                                  "detail": text(detail), "seconds": 0.125}
                                 for path, name, outcome, msg, detail in tests]})


def shown(b):
    """What the XML should give back for the bytes b."""
    s = b.decode("utf-8", errors="replace")
    return "".join(FFFD if (ord(c) < 0x20 and c not in "\t\n\r") or c in "\ufffe\uffff" else c
                   for c in s)


FILES = {
    "a_test.lua": [
        ([b"outer", b"inner"], b"passes", "passed", b"", b""),
        ([b"outer"], b"fails <&>\"'", "failed", b"expected \"1\" & <2>\nline two",
         b"detail \x01\x02 with ]]> and \r\n"),
        ([], b"raises \xff\xfe", "error", b"a_test.lua:3: boom \xc3", b""),
        ([b"d\x1bx"], b"later", "pending", b"", b""),
    ],
    "b_test.lua": None,  # does not load
    "sub/c_test.lua": [([b"\xef\xbf\xbe"], b"caf\xc3\xa9 \xf0\x9f\x98\x80", "passed", b"", b"")],
}


def check(xml_path, folder):
    root = ET.parse(xml_path).getroot()
    assert root.tag == "testsuites", root.tag
    suites = root.findall("testsuite")
    names = [s.get("name") for s in suites]
    want = [os.path.join(folder, f) for f in ["a_test.lua", "b_test.lua", "sub/c_test.lua"]]
    assert names == want, names
    totals = dict.fromkeys(["tests", "failures", "errors", "skipped"], 0)
    for suite, rel in zip(suites, ["a_test.lua", "b_test.lua", "sub/c_test.lua"]):
        for key in ["tests", "failures", "errors", "skipped", "time"]:
            assert suite.get(key) is not None, (rel, key)
        float(suite.get("time"))
        cases = suite.findall("testcase")
        counted = {"tests": len(cases),
                   "failures": sum(len(c.findall("failure")) for c in cases),
                   "errors": sum(len(c.findall("error")) for c in cases),
                   "skipped": sum(len(c.findall("skipped")) for c in cases)}
        for key, n in counted.items():
            assert int(suite.get(key)) == n, (rel, key, suite.get(key), n)
            totals[key] += n
        for case in cases:
            for key in ["name", "classname", "time"]:
                assert case.get(key) is not None, (rel, key)
        tests = FILES[rel]
        if tests is None:
            assert len(cases) == 1, rel
            err = cases[0].find("error")
            assert err is not None and err.get("message"), rel
            continue
        assert len(cases) == len(tests), rel
        for case, (path, name, outcome, msg, detail) in zip(cases, tests):
            assert case.get("name") == shown(name), (case.get("name"), shown(name))
            classname = ".".join([os.path.join(folder, rel)] + [shown(p) for p in path])
            assert case.get("classname") == classname, (case.get("classname"), classname)
            children = [c.tag for c in case]
            if outcome == "passed":
                assert children == [], children
            elif outcome == "pending":
                assert children == ["skipped"], children
            else:
                tag = "failure" if outcome == "failed" else "error"
                assert children == [tag], children
                el = case.find(tag)
                assert el.get("message") == shown(msg), (el.get("message"), shown(msg))
                assert el.text == shown(detail if detail else msg), (el.text, shown(detail or msg))
    for key, n in totals.items():
        assert int(root.get(key)) == n, (key, root.get(key), n)
    float(root.get("time"))


def main():
    fake = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        folder = os.path.join(tmp, "t")
        for rel, tests in FILES.items():
            path = os.path.join(folder, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write("not a record" if tests is None else record(tests))
        for jobs in ["1", "3"]:
            xml_path = os.path.join(tmp, "report-%s.xml" % jobs)
            run = subprocess.run([fake, "test", "-j", jobs, "--junit", xml_path, folder],
                                 capture_output=True)
            assert run.returncode == 2, (run.returncode, run.stderr)
            check(xml_path, folder)
    print("junit xml: ok")


if __name__ == "__main__":
    main()
