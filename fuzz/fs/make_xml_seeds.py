#!/usr/bin/env python3
"""Writes the smallest XML files that show how the loaders meet text the parser cannot take: into
the configuration fuzzer's seeds, and the one that once broke the settings' round trip into the
configuration's fuzz regressions. Usage: python3 fuzz/fs/make_xml_seeds.py (from anywhere).

- nested.xml: elements nested one level deeper than the loaders take (256), refused before the
  parser, which recurses once per level;
- crowded.xml: an element with one attribute more than the loaders take (256), refused before
  the parser, which looks each attribute up among those before it;
- doctype.xml: a document type declaration with an internal subset, which the parser ends at the
  subset's first ">" and reads nothing after;
- utf16.xml: the settings in UTF-16 with its byte-order mark;
- comments.xml: a declaration and a comment, no element;
- declaration-escaped.xml (regression): a byte-order mark, then a declaration whose version holds
  "&", a quote and a ">", which the parser's printer wrote back unescaped: the declaration then
  ended at that ">" and the settings after it were lost.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "seeds", "config")
REGRESSIONS = os.path.join(HERE, "..", "..", "tests", "platform", "data", "config")
MAX_DEPTH = 256
MAX_ATTRIBUTES = 256

SETTINGS = "<settings><screenSize><x>800</x><y>600</y></screenSize><fullScreen>false</fullScreen></settings>\n"


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    # The root is the first level: MAX_DEPTH elements below it reach one past the bound.
    deep = "<settings>" + "<e>" * MAX_DEPTH + "</e>" * MAX_DEPTH + "</settings>\n"
    write(SEEDS, "nested.xml", deep.encode())
    many = "".join(' a%d="1"' % i for i in range(MAX_ATTRIBUTES + 1))
    write(SEEDS, "crowded.xml", ("<settings><sound" + many + "/></settings>\n").encode())
    write(SEEDS, "doctype.xml",
          ('<?xml version="1.0"?>\n<!DOCTYPE settings [\n  <!ELEMENT settings ANY>\n]>\n' + SETTINGS).encode())
    write(SEEDS, "utf16.xml", SETTINGS.encode("utf-16"))
    write(SEEDS, "comments.xml", b'<?xml version="1.0"?>\n<!-- settings to come -->\n')
    write(REGRESSIONS, "declaration-escaped.xml",
          b'\xef\xbb\xbf<?xml version="1&amp;&quot;>"?>\n' + SETTINGS.encode())


if __name__ == "__main__":
    main()
