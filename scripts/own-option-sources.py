#!/usr/bin/python3
"""Checks, in a configured build folder, that the sources compiled with options that the other
sources of their target do not have (an optimisation level, a definition, a -f option) take the
precompiled header their target gives them. GCC takes one only under the macros it was built with
(__OPTIMIZE__ and __NO_INLINE__ follow the optimisation level) and otherwise reads the header as
text, slowly, or fails where the target lacks a folder the header includes from. Each source's
own compile command runs on an empty source with the refusal made an error, once the precompiled
headers are made: seconds, where building the objects would first build every library their
targets link, and no generated file is needed.

Usage: own-option-sources.py BUILD_FOLDER
"""

import collections
import json
import os
import shlex
import subprocess
import sys


def options(command):
    """The object and the options of a compile command, without its files and without what takes
    the precompiled header (which a target's generated sources may leave out)."""
    words = shlex.split(command)[1:]
    kept, output, skip = [], None, False
    for i, word in enumerate(words):
        if skip:
            skip = False
            continue
        if word == "-Winvalid-pch":
            continue
        if word == "-include" and words[i + 1].endswith("cmake_pch.hxx"):
            skip = True
            continue
        if word in ("-o", "-c", "-MF", "-MT", "-MQ"):
            if word == "-o":
                output = words[i + 1]
            skip = True
            continue
        kept.append(word)
    return output, tuple(kept)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    build = argv[1]
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    by_target = collections.defaultdict(list)
    for entry in entries:
        output, kept = options(entry["command"])
        if output and "/CMakeFiles/" in output:
            by_target[output.rsplit(".dir/", 1)[0]].append((output, kept, entry))
    chosen = []
    for target in sorted(by_target):
        objects = by_target[target]
        usual = collections.Counter(kept for _, kept, _ in objects).most_common(1)[0][0]
        chosen += [(output, entry) for output, kept, entry in sorted(objects, key=lambda o: o[0])
                   if set(kept) - set(usual)]
    if not chosen:
        print("No source has options of its own.")
        return 0
    headers = sorted({os.path.relpath(words[i + 1] + ".gch", build)
                      for words in (shlex.split(entry["command"]) for _, entry in chosen)
                      for i, word in enumerate(words[:-1])
                      if word == "-include" and words[i + 1].endswith("cmake_pch.hxx")})
    if headers:
        subprocess.run(["cmake", "--build", build, "--target", *headers], check=True)
    empty = os.path.join(build, "own-option-probe.cpp")
    open(empty, "w").close()
    failed = 0
    for output, entry in chosen:
        words = shlex.split(entry["command"])
        for i, word in enumerate(words[:-1]):
            if word == "-o":
                words[i + 1] = os.devnull
            elif word == "-c":
                words[i + 1] = os.path.abspath(empty)
        print(f"{output}: its options with the precompiled header", flush=True)
        failed += subprocess.run(words + ["-Werror=invalid-pch"], cwd=entry["directory"]).returncode != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
