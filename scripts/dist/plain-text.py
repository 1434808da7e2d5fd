#!/usr/bin/env python3
"""Turns the Japanese guide from Markdown into the plain text a Windows
user reads in Notepad: no markup, each table row a list item with its
columns named, and CRLF line endings.

Usage: plain-text.py MARKDOWN_FILE TEXT_FILE

Only what the guide uses is known: headings, lists, tables, inline code,
bold, links and images.
"""

import re
import sys
import unicodedata


def width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def inline(text):
    text = re.sub(r"!\[[^\]]*\]\([^)]*\)", "", text)
    text = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r"\1 (\2)", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\1", text)
    return re.sub(r"`([^`]+)`", r"\1", text)


def cells(row):
    return [inline(cell.strip()) for cell in row.strip().strip("|").split("|")]


def convert(lines):
    out = []
    header = None
    for line in lines:
        if line.startswith("|"):
            if header is None:
                header = cells(line)
            elif not re.fullmatch(r"\|[-|: ]+\|", line.strip()):
                first, *rest = cells(line)
                out.append("・" + first)
                out.extend(f"    {name}：{value}" for name, value in zip(header[1:], rest))
            continue
        header = None
        heading = re.match(r"(#+) +(.*)", line)
        if heading:
            level, text = len(heading.group(1)), inline(heading.group(2))
            if level == 1:
                out += [text, "=" * width(text)]
            else:
                out.append(("■ " if level == 2 else "□ ") + text)
            continue
        text = inline(line)
        if line.strip() and not text.strip():
            continue  # a line that held only an image
        out.append(re.sub(r"^- ", "・", text))
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as source:
        lines = source.read().splitlines()
    with open(sys.argv[2], "w", encoding="utf-8", newline="\r\n") as target:
        target.write("\n".join(convert(lines)) + "\n")


if __name__ == "__main__":
    main()
