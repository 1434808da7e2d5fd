#!/usr/bin/env python3
"""Turns a guide from Markdown into the plain text a user reads in a text
editor such as Notepad: no markup, a table in columns (or, too wide for
that, each row a list item with its columns named), code blocks indented,
and every paragraph wrapped to fit 78 columns (a wide character takes two),
so that nothing runs off an editor that does not wrap lines itself.

Usage: plain-text.py MARKDOWN_FILE TEXT_FILE

Only what the guides use is known: headings, lists, tables, code blocks,
inline code, bold, links and images. A guide written mostly in Japanese
takes Japanese marks for headings, list items and named columns (■ □ ・ ：);
any other takes ASCII ones, which every font has.
"""

import re
import sys
import unicodedata
from collections import namedtuple

COLUMNS = 78
# A line never starts with a closing mark nor ends with an opening one.
NO_LINE_START = set("、。，．・：；！？）」』】ー々ぁぃぅぇぉっゃゅょァィゥェォッャュョ)]},.:;!?")
NO_LINE_END = set("（「『【([{")


Marks = namedtuple("Marks", "headings bullet colon")
JAPANESE = Marks(headings=lambda level, text: [("■ " if level == 2 else "□ ") + text], bullet="・", colon="：")
LATIN = Marks(headings=lambda level, text: [text, ("-" if level == 2 else "~") * width(text)], bullet="- ",
              colon=": ")


def marks_of(text):
    letters = [c for c in text if c.isalpha()]
    return JAPANESE if sum(map(wide, letters)) > len(letters) / 3 else LATIN


def wide(c):
    return unicodedata.east_asian_width(c) in "WF"


def width(text):
    return sum(2 if wide(c) else 1 for c in text)


def inline(text):
    text = re.sub(r"!\[[^\]]*\]\([^)]*\)", "", text)
    text = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r"\1 (\2)", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\1", text)
    return re.sub(r"`([^`]+)`", r"\1", text)


def pieces(text):
    """The text cut where a line may break: (space before it, piece). A break
    falls at a space, or between two characters of which one is wide
    (Japanese breaks between any two characters), never at a mark that must
    stay with its neighbour."""
    out = []
    current, space = "", ""
    for c in text:
        if c == " ":
            if current:
                out.append((space, current))
                current = ""
            space = " "
            continue
        if current and (wide(current[-1]) or wide(c)) and c not in NO_LINE_START \
                and current[-1] not in NO_LINE_END:
            out.append((space, current))
            current, space = "", ""
        current += c
    if current:
        out.append((space, current))
    return out


def wrap(text, hanging):
    """text as lines of at most COLUMNS columns; lines after the first are
    indented by `hanging` columns. A piece wider than a line stays whole."""
    if width(text) <= COLUMNS:
        return [text]
    lead = text[:len(text) - len(text.lstrip(" "))]
    lines, line = [], lead
    for space, piece in pieces(text[len(lead):]):
        if line.strip() and width(line + space + piece) > COLUMNS:
            lines.append(line)
            line = " " * hanging + piece
        else:
            line += (space if line.strip() else "") + piece
    lines.append(line)
    return lines


def convert(lines, marks):
    """The guide's lines as (text, hanging indent) pairs; a hanging indent
    of None leaves the line as it is."""
    out = []
    rows = []
    code = False
    joinable = False
    for line in lines:
        fence = line.lstrip().startswith("```")
        if not line.strip() or fence or line.startswith(("|", "#")) or code:
            joinable = False
        if fence:
            code = not code
            continue
        if code:
            out.append(("    " + line, 6))
            continue
        if line.startswith("|"):
            if not re.fullmatch(r"\|[-|: ]+\|", line.strip()):
                rows.append(cells(line))
            continue
        if rows:
            out += table(rows, marks)
            rows = []
        heading = re.match(r"(#+) +(.*)", line)
        if heading:
            level, text = len(heading.group(1)), inline(heading.group(2))
            if level == 1:
                out += [(text, None), ("=" * width(text), None)]
            else:
                out += [(part, None) for part in marks.headings(level, text)]
            continue
        text = inline(line)
        if line.strip() and not text.strip():
            continue  # a line that held only an image
        item = re.match(r"( *)(- |\d+\. )?", text)
        indent, marker = item.group(1), item.group(2) or ""
        if marker == "- ":
            text, marker = indent + marks.bullet + text[len(indent) + 2:], marks.bullet
        if not marker and text.strip() and joinable:
            # The next line of a paragraph or of a list item: one line of
            # text, as Markdown shows it, wrapped again below.
            previous, hanging = out[-1]
            out[-1] = (join(previous, text.strip()), hanging)
            continue
        out.append((text, len(indent) + width(marker)))
        joinable = bool(text.strip())
    return out + table(rows, marks)


def table(rows, marks):
    """A table's rows as lines: in columns where they fit, else each row a
    list item with its columns named."""
    if not rows:
        return []
    header, *body = rows
    widths = [max(width(row[n]) for row in rows) for n in range(len(header))]
    if sum(widths) + 2 * (len(widths) - 1) <= COLUMNS:
        def line(row):
            return "  ".join(cell + " " * (w - width(cell)) for cell, w in zip(row, widths)).rstrip()
        return [(line(header), None), ("  ".join("-" * w for w in widths), None)] + \
            [(line(row), None) for row in body]
    out = []
    for first, *rest in body:
        out.append((marks.bullet + first, width(marks.bullet)))
        for name, value in zip(header[1:], rest):
            label = f"    {name}{marks.colon}"
            out.append((label + value, width(label)))
    return out


def join(first, second):
    """Two lines of one paragraph as one: Japanese runs on without a space,
    and a Japanese mark ends a sentence or clause without one."""
    glued = wide(first[-1]) and (wide(second[0]) or first[-1] in NO_LINE_START)
    return first + ("" if glued else " ") + second


def cells(row):
    return [inline(cell.strip()) for cell in row.strip().strip("|").split("|")]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as source:
        markdown = source.read()
    text = []
    for line, hanging in convert(markdown.splitlines(), marks_of(markdown)):
        text += [line] if hanging is None else wrap(line, hanging)
    with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as target:
        target.write("\n".join(line.rstrip() for line in text) + "\n")


if __name__ == "__main__":
    main()
