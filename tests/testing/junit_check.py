#!/usr/bin/env python3
"""Reads the JUnit XML of `larkbench test` back with a real XML parser.

usage: junit_check.py fake FAKE_LARKBENCH
       junit_check.py real LARKBENCH

fake: FAKE_LARKBENCH is the stand-in built from tests/testing/fake_larkbench.cpp, whose test
files hold the results they give, so every name and message is exactly what the check chose.
real: larkbench itself, over Lua test files that pass, fail, raise, time out, stay pending and
do not load.

Either way the files carry hostile names and messages (markup characters, control characters,
bytes that are not UTF-8), the command runs with one process and with workers, and the check
reads each XML back: it parses, has the elements and attributes CI systems read, counts what it
holds, and carries each text as it was, with only the characters XML cannot hold replaced by
U+FFFD; the report and the XML (times aside) are the same with workers as with one process.
"""
import json
import os
import re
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


def check_structure(xml_path, folder, rels):
    """The elements, attributes and counts; returns the suites."""
    root = ET.parse(xml_path).getroot()
    assert root.tag == "testsuites", root.tag
    suites = root.findall("testsuite")
    names = [s.get("name") for s in suites]
    want = [os.path.join(folder, f) for f in rels]
    assert names == want, names
    totals = dict.fromkeys(["tests", "failures", "errors", "skipped"], 0)
    for suite, rel in zip(suites, rels):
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
            float(case.get("time"))
            for tag in ["failure", "error"]:
                for el in case.findall(tag):
                    assert el.get("message") is not None, (rel, tag)
    for key, n in totals.items():
        assert int(root.get(key)) == n, (key, root.get(key), n)
    float(root.get("time"))
    return suites


def check_fake(xml_path, folder):
    rels = ["a_test.lua", "b_test.lua", "sub/c_test.lua"]
    suites = check_structure(xml_path, folder, rels)
    for suite, rel in zip(suites, rels):
        cases = suite.findall("testcase")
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


LUA_FILES = {
    "a_test.lua": b"""describe("outer <&>\\"'", function()
  it("passes", function() assert.is_true(true) end)
  it("fails", function() assert.equal(1, 2) end)
  it("ctrl \\1 and \\255 byte", function() error("raised <&> \\1 \\255", 0) end)
  pending("later")
end)
it("spins", function() while true do end end)
""",
    "b_test.lua": b"x = = 1\n",
    "sub/c_test.lua": b'it("caf\xc3\xa9", function() end)\n',
}


def check_real(xml_path, folder):
    rels = ["a_test.lua", "b_test.lua", "sub/c_test.lua"]
    a, b, c = check_structure(xml_path, folder, rels)
    outer = 'outer <&>"\''
    cases = [(x.get("name"), x.get("classname"), [y.tag for y in x]) for x in a.findall("testcase")]
    file_a = os.path.join(folder, "a_test.lua")
    assert cases == [
        ("passes", file_a + "." + outer, []),
        ("fails", file_a + "." + outer, ["failure"]),
        ("ctrl " + FFFD + " and " + FFFD + " byte", file_a + "." + outer, ["error"]),
        ("later", file_a + "." + outer, ["skipped"]),
        ("spins", file_a, ["error"]),
    ], cases
    raised = a.findall("testcase")[2].find("error")
    assert raised.get("message") == "raised <&> " + FFFD + " " + FFFD, raised.get("message")
    failed = a.findall("testcase")[1].find("failure")
    assert failed.get("message").startswith(file_a + ":3: "), failed.get("message")
    assert b.get("errors") == "1" and b.find("testcase/error") is not None
    assert [x.get("name") for x in c.findall("testcase")] == ["caf\u00e9"]


def main():
    mode, binary = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        folder = os.path.join(tmp, "t")
        for rel in (FILES if mode == "fake" else LUA_FILES):
            path = os.path.join(folder, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                if mode == "real":
                    f.write(LUA_FILES[rel])
                else:
                    f.write(b"not a record" if FILES[rel] is None else record(FILES[rel]).encode())
        reports = []
        for jobs in ["1", "3"]:
            xml_path = os.path.join(tmp, "report-%s.xml" % jobs)
            run = subprocess.run([binary, "test", "-j", jobs, "--test-timeout", "1",
                                  "--junit", xml_path, folder], capture_output=True)
            assert run.returncode == 2, (run.returncode, run.stderr)
            (check_fake if mode == "fake" else check_real)(xml_path, folder)
            with open(xml_path, "rb") as f:
                xml = re.sub(rb'time="[0-9.]*"', b'time=""', f.read())
            reports.append((run.stdout, run.stderr, xml))
        assert reports[0] == reports[1], reports
    print("junit xml (%s): ok" % mode)


if __name__ == "__main__":
    main()
