#!/usr/bin/env python3
"""Checks a book folder against what the reader does with its markup.

usage: check_sample_book.py BOOK_FOLDER   (exit status 1 when something is wrong)

- every file is Windows-1252 and uses only the tags the reader knows;
- no text run is longer than the 512 characters the reader keeps of one run;
- links are href=pageN (N a page of the book) or href=pictureK (K counting the page's
  DIB pictures only, as the picture strip does);
- the text the reader shows equals the text as written: the reader puts one blank between
  two runs when the first does not end in one (except after the first run of a paragraph),
  so punctuation right after a closing tag, or a blank after the tag that ends the first
  run of a paragraph, would come out wrong.
"""
import os
import re
import sys

WHITESPACE = " \t\r\n\v\f"
TAG = re.compile(r"<([A-Za-z0-9/][^>]*)>")
PARAGRAPH_TAGS = {"P", "/P", "H1", "H2", "H3", "/H1", "/H2", "/H3"}
INLINE_TAGS = {"B", "/B", "I", "/I", "/A"}
MAX_RUN = 512


def collapse(text):
    return re.sub(r"[ \t\r\n\v\f]+", lambda match: match.group(0)[0], text.lstrip(WHITESPACE))


def tokens(text):
    position = 0
    for match in TAG.finditer(text):
        yield "text", collapse(text[position:match.start()])
        yield "tag", match.group(1)
        position = match.end()
    yield "text", collapse(text[position:].rstrip(WHITESPACE))


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    book = sys.argv[1]
    problems = []
    pictures = {}
    pictures_file = os.path.join(book, "pictures.txt")
    if os.path.exists(pictures_file):
        for line in open(pictures_file, "rb").read().decode("cp1252").splitlines():
            fields = line.split("\t")
            if len(fields) not in (3, 4) or "," in fields[2]:
                problems.append(f"pictures.txt: bad line {line!r}")
                continue
            if not os.path.exists(os.path.join(book, fields[1])):
                problems.append(f"pictures.txt: no file {fields[1]}")
            kind = fields[3] if len(fields) == 4 else "DIB"
            pictures.setdefault(int(fields[0]), []).append(kind)
    pages_folder = os.path.join(book, "pages")
    page_count = len([name for name in os.listdir(pages_folder) if name.endswith(".ulkp")])
    for page in range(page_count):
        raw = open(os.path.join(pages_folder, f"{page}.ulkp"), "rb").read()
        try:
            text = raw.decode("cp1252")
        except UnicodeDecodeError as error:
            problems.append(f"page {page}: not Windows-1252 ({error})")
            continue
        shown = []
        pending_blank = False
        starts_paragraph = False
        for kind, value in tokens(text):
            if kind == "text":
                if not value:
                    continue
                if len(value) > MAX_RUN:
                    problems.append(f"page {page}: a text run of {len(value)} characters")
                if re.search(r"[\t\r\n]", value):
                    problems.append(f"page {page}: a line break inside text: {value[:40]!r}")
                run = (" " if pending_blank else "") + value
                shown.append(("\n" if starts_paragraph else "") + run)
                pending_blank = not starts_paragraph and not run.endswith(" ")
                starts_paragraph = False
                continue
            name = value.upper()
            if name in PARAGRAPH_TAGS:
                starts_paragraph = True
                continue
            if name in INLINE_TAGS:
                continue
            link = re.fullmatch(r"A href=(page|picture)(\d+)", value)
            if not link:
                problems.append(f"page {page}: unknown tag <{value}>")
                continue
            number = int(link.group(2))
            if link.group(1) == "page" and number >= page_count:
                problems.append(f"page {page}: link to page {number}, the book has {page_count}")
            if link.group(1) == "picture":
                drawings = [kind for kind in pictures.get(page, []) if kind == "DIB"]
                if not 1 <= number <= len(drawings):
                    problems.append(f"page {page}: link to picture {number}, "
                                    f"the strip shows {len(drawings)}")
        written = re.sub(r"<[^>]*>", "", re.sub(r"</?(P|H1|H2|H3)>", "\n", text, flags=re.I))
        shown_words = "".join(shown).split()
        written_words = written.split()
        if shown_words != written_words:
            at = next((i for i, (a, b) in enumerate(zip(shown_words, written_words)) if a != b),
                      min(len(shown_words), len(written_words)))
            problems.append(f"page {page}: shown as {' '.join(shown_words[at:at + 3])!r}, "
                            f"written {' '.join(written_words[at:at + 3])!r}")
    for problem in problems:
        print(problem)
    print(f"{page_count} pages, {sum(len(p) for p in pictures.values())} pictures: "
          + ("OK" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
