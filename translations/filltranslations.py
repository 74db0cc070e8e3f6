#!/usr/bin/python3
"""Fills the translations of .ts files from a table of texts, and checks them.

Usage:
  filltranslations.py fill TABLE [--previous FOLDER] FILE.ts...
                                              put the table's texts into the files; with a folder,
                                              then the translations its catalogues of the same
                                              names hold for the texts the table lacks
  filltranslations.py check FILE.ts...        check the files only

The table (translations/fr/texts.txt) holds one text a line, "source ⇒ translation" for a source
in every context or "Context ¦ source ⇒ translation" for one context; "\\n" is a line feed, "\\\\" a
backslash; a line starting with "# " is a comment. Both steps fail (exit code 1) when a message has no translation or when a translation
does not keep its source's placeholders (%1, %L1, %n), mnemonics (&), HTML tags, line feeds,
leading and trailing blanks and final punctuation. Filling also names the table's unused lines.
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

ARROW = " ⇒ "
CONTEXT_MARK = " ¦ "


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "\\": "\\"}.get(text[i + 1], "\\" + text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def read_table(path):
    general, by_context, lines = {}, {}, {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line == "#" or line.startswith("# "):
                continue
            if ARROW not in line:
                sys.exit(f"{path}:{number}: no '{ARROW.strip()}' in the line")
            left, right = line.split(ARROW, 1)
            if CONTEXT_MARK in left:
                context, source = left.split(CONTEXT_MARK, 1)
                key = (context, unescape(source))
                table = by_context
            else:
                key = unescape(left)
                table = general
            if key in table:
                sys.exit(f"{path}:{number}: the text is already in the table")
            table[key] = unescape(right)
            lines[key] = number
    return general, by_context, lines


PLACEHOLDER = re.compile(r"%L?\d{1,2}|%n")
TAG = re.compile(r"</?(?:html|head|body|meta|p|span|div|br|b|i|u|a|font|img|table|tr|td|th|ul|ol|li|h\d|sub|sup|pre|qt)\b[^<>]*>",
                 re.IGNORECASE)
FINAL = ".:;?!…"


def mnemonics(text):
    return len(re.findall(r"(?<!&)&(?!&)", text.replace("&&", "")))


def problems(source, translation):
    found = []
    if sorted(PLACEHOLDER.findall(source)) != sorted(PLACEHOLDER.findall(translation)):
        found.append("placeholders differ")
    if mnemonics(source) != mnemonics(translation):
        found.append("mnemonics differ")
    if TAG.findall(source) != TAG.findall(translation):
        found.append("HTML tags differ")
    if source.count("\n") != translation.count("\n"):
        found.append("line feeds differ")
    lead = lambda t: t[: len(t) - len(t.lstrip())]
    trail = lambda t: t[len(t.rstrip()):]
    if lead(source) != lead(translation) or trail(source) != trail(translation):
        found.append("blanks at the ends differ")
    end = source.rstrip()[-1:]
    if end and end in FINAL and not translation.rstrip().endswith(end):
        found.append(f"final '{end}' lost")
    return found


def messages(tree):
    for context in tree.getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            yield name, message


def check_file(path, tree):
    bad = 0
    for context, message in messages(tree):
        source = message.findtext("source")
        translation = finished(message)
        where = f"{path}: {context}: {source!r}"
        if translation is None:
            print(f"{where}: not translated")
            bad += 1
            continue
        for problem in problems(source, translation.text):
            print(f"{where}: {problem}: {translation.text!r}")
            bad += 1
    return bad


def finished(message):
    translation = message.find("translation")
    if translation is None or translation.get("type") in ("unfinished", "vanished", "obsolete") \
            or not translation.text:
        return None
    return translation


def held_translations(path):
    """The finished translations of a catalogue, by context, source and disambiguation."""
    held = {}
    if os.path.exists(path):
        for context, message in messages(ET.parse(path)):
            translation = finished(message)
            if translation is not None:
                held[(context, message.findtext("source"), message.findtext("comment"))] = \
                    translation.text
    return held


def fill(table_path, paths, previous_folder=None):
    general, by_context, lines = read_table(table_path)
    used = set()
    bad = 0
    for path in paths:
        tree = ET.parse(path)
        # A text translated in the catalogue by hand keeps its translation where the table has none.
        shown = os.path.join(previous_folder, os.path.basename(path)) if previous_folder else path
        held = held_translations(shown) if previous_folder else {}
        for context, message in messages(tree):
            source = message.findtext("source")
            key = (context, source) if (context, source) in by_context else source
            table = by_context if isinstance(key, tuple) else general
            if key in table:
                used.add(key)
                text = table[key]
            elif (context, source, message.findtext("comment")) in held:
                text = held[(context, source, message.findtext("comment"))]
            else:
                continue
            translation = message.find("translation")
            if translation is None:
                translation = ET.SubElement(message, "translation")
            translation.text = text
            translation.attrib.pop("type", None)
        tree.write(path, encoding="utf-8", xml_declaration=True)
        bad += check_file(shown, tree)
    for key in sorted(set(lines) - used, key=lines.get):
        print(f"{table_path}:{lines[key]}: not used: {key!r}")
    return bad


def main(argv):
    if len(argv) >= 5 and argv[1] == "fill" and argv[3] == "--previous":
        bad = fill(argv[2], argv[5:], argv[4])
    elif len(argv) >= 3 and argv[1] == "fill":
        bad = fill(argv[2], argv[3:])
    elif len(argv) >= 3 and argv[1] == "check":
        bad = sum(check_file(path, ET.parse(path)) for path in argv[2:])
    else:
        sys.exit(__doc__)
    if bad:
        print(f"{bad} problem(s)")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
