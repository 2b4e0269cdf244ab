#!/usr/bin/python3
"""Runs lv2_validate on every .ttl file of the LV2 bundle and fails on any complaint, error or
warning. lv2_validate's exit status says nothing reliable, so its output is parsed: every line
must be a complaint, a summary, or a skipped file outside the bundle. Then lilv must read the
maintainer's mail as a mailto: IRI.

usage: lv2_validate_check.py <veltrane.lv2> <plug-in URI>

Complaints are shown normalised: the plug-in URI reads PLUGIN, the bundle path BUNDLE and
every blank node _:b.
"""

import collections
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 60


def run_validate(ttl_files):
    try:
        result = subprocess.run(["lv2_validate"] + ttl_files, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                timeout=TIMEOUT_SECONDS)
    except FileNotFoundError:
        return None, "lv2_validate is not installed"
    except subprocess.TimeoutExpired:
        return None, "lv2_validate took longer than %d s" % TIMEOUT_SECONDS
    return result.stdout.decode("utf-8", "replace"), None


def parse(output, bundle, uri):
    """Returns (complaints, summary error count or None, lines that fit no pattern)."""
    def normalise(text):
        text = text.strip().replace(uri, "PLUGIN").replace(bundle, "BUNDLE")
        return re.sub(r"^b\d+$", "_:b", text)

    complaints, unexpected = [], []
    summary = None
    current = None
    for line in output.splitlines():
        header = re.match(r"^(error|warning): ", line)
        found = re.match(r"^Found (\d+) errors? among \d+ files", line)
        skipped = re.match(r"^Skipping file (.*)$", line)
        if header:
            current = [normalise(line)]
            complaints.append(current)
        elif current is not None and (line == "" or line[0].isspace()):
            if line.strip():
                current.append(normalise(line))
        elif found:
            summary = int(found.group(1))
            current = None
        elif skipped and not os.path.realpath(skipped.group(1)).startswith(os.path.realpath(bundle) + os.sep):
            current = None
        else:
            unexpected.append(line)
            current = None
    return [" | ".join(c) for c in complaints], summary, unexpected


def maintainer_mail(bundle, uri):
    """The maintainer's mail as lilv reads it (lv2info's "Author Email"), or an error text."""
    env = dict(os.environ, LV2_PATH=os.path.dirname(bundle))
    try:
        result = subprocess.run(["lv2info", uri], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, timeout=TIMEOUT_SECONDS, env=env)
    except (FileNotFoundError, subprocess.TimeoutExpired) as error:
        return None, "lv2info did not run: %s" % error
    text = result.stdout.decode("utf-8", "replace")
    found = re.search(r"(?m)^\s*Author Email:\s*(\S+)\s*$", text)
    if found is None:
        return None, "lv2info shows no author email:\n" + text[-2000:]
    return found.group(1), None


def check(bundle, uri):
    """Returns the list of problems found in this bundle; empty when it passes."""
    ttl_files = sorted(glob.glob(os.path.join(bundle, "*.ttl")))
    names = [os.path.basename(f) for f in ttl_files]
    problems = []
    for needed in ("manifest.ttl", "dsp.ttl"):
        if needed not in names:
            problems.append("the bundle has no %s (has %s)" % (needed, ", ".join(names) or "no .ttl files"))
    if problems:
        return problems

    output, error = run_validate(ttl_files)
    if error:
        return [error]

    complaints, summary, unexpected = parse(output, bundle, uri)
    for line in unexpected:
        problems.append("unexpected lv2_validate output: " + line)

    errors = sum(1 for c in complaints if c.startswith("error:"))
    if summary is None and errors > 0:
        problems.append("lv2_validate reported %d errors but no summary line" % errors)
    elif summary is not None and summary != errors:
        problems.append("lv2_validate counts %d errors, %d were read" % (summary, errors))

    for complaint, count in sorted(collections.Counter(complaints).items()):
        problems.append("lv2_validate complains (%dx): %s" % (count, complaint))
    return problems


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    bundle = os.path.realpath(sys.argv[1])
    uri = sys.argv[2]

    problems = check(bundle, uri)

    mail, error = maintainer_mail(bundle, uri)
    if error:
        problems.append(error)
    elif not re.match(r"^mailto:[^@/\s]+@[^@/\s]+$", mail):
        problems.append("the maintainer's mail is not a mailto: IRI: " + mail)

    # The check must notice a fault: a copy of the metadata with one bad statement must fail it.
    scratch = tempfile.mkdtemp(prefix="veltrane-lv2-validate-")
    try:
        copy = os.path.join(scratch, os.path.basename(bundle))
        os.mkdir(copy)
        for f in glob.glob(os.path.join(bundle, "*.ttl")):
            shutil.copy(f, copy)
        with open(os.path.join(copy, "dsp.ttl"), "a", encoding="utf-8") as f:
            f.write('\n<%s> <http://lv2plug.in/ns/lv2core#minorVersion> "one" .\n' % uri)
        if not any("lv2_validate complains" in p for p in check(copy, uri)):
            problems.append("a bad statement added to dsp.ttl went unnoticed")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    for p in problems:
        print("FAIL: " + p)
    if problems:
        output, _ = run_validate(sorted(glob.glob(os.path.join(bundle, "*.ttl"))))
        print("---- lv2_validate output ----")
        print(output or "")
        return 1
    print("lv2_validate: %d files, no complaint; maintainer %s" %
          (len(glob.glob(os.path.join(bundle, "*.ttl"))), mail))
    return 0


if __name__ == "__main__":
    sys.exit(main())
