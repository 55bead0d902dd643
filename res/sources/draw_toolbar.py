#!/usr/bin/env python3
"""Draws the toolbar's strip of twelve 16 x 18 images, in 16 colours, into
res/bitmaps/toolbar.png. The colours are the application icon's (navy,
cream pages, grey-blue lines, highlight yellow) on the light grey that the
toolbar turns into its own face. Run it again after changing a picture:
    python3 res/sources/draw_toolbar.py
Only the standard library is needed."""

import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 16, 18

PALETTE = {
    '.': (192, 192, 192),  # background: becomes the button's face
    'K': (0, 0, 0),
    'N': (27, 47, 72),     # outline navy, as the icon's strokes
    'B': (43, 79, 122),    # the icon's blue
    'b': (120, 170, 220),  # water
    'g': (58, 138, 58),    # land
    'G': (122, 142, 168),  # lines of text, grey-blue
    'W': (253, 251, 242),  # cream paper
    'Y': (255, 232, 74),   # highlight yellow
    'y': (200, 162, 0),    # its shade
    'D': (96, 96, 96),
    'S': (160, 160, 160),  # steel
    'w': (255, 255, 255),
    'R': (192, 48, 48),
    'O': (150, 100, 50),   # clipboard board
    'L': (225, 225, 225),  # steel highlight
}

IMAGES = {}

IMAGES['connect'] = """
................
...NNNNN........
..NbbggbN.......
.NbggggbbN......
.NbgggbbbN......
.NbbggbbgN......
.NbbbbbggN......
.NbgbbbggN......
..NbbbbbN.......
...NNNNN........
.....K..........
.....K....DDD...
.....K....DSDLLL
......K...DSDSSS
.......KKKDSD...
..........DSDLLL
..........DSDSSS
..........DDD...
"""

IMAGES['home'] = """
................
.......NN..NN...
......NRRN.NN...
.....NRRRRNNN...
....NRRRRRRNN...
...NRRRRRRRRN...
..NRRRRRRRRRRN..
.NRRRRRRRRRRRRN.
NNNNNNNNNNNNNNNN
..NWWWWWWWWWWN..
..NWNNNNWNNNWN..
..NWNbbNWNBNWN..
..NWNbbNWNBNWN..
..NWNNNNWNBNWN..
..NWWWWWWNBYWN..
..NWWWWWWNBNWN..
..NNNNNNNNNNNN..
................
"""

IMAGES['save'] = """
................
.NNNNNNNNNNNNN..
.NBBLSSSSSSBBBN.
.NBBSSDDSSSBBBN.
.NBBSSDDSSSBBBN.
.NBBSSSSSSSBBBN.
.NBBBBBBBBBBBBN.
.NBBBBBBBBBBBBN.
.NBwwwwwwwwwwBN.
.NBwGGGGGGGGwBN.
.NBwwwwwwwwwwBN.
.NBwGGGGGGGGwBN.
.NBwwwwwwwwwwBN.
.NBwGGGGGGGGwBN.
.NBwwwwwwwwwwBN.
.NNNNNNNNNNNNNN.
................
................
"""

IMAGES['cut'] = """
................
...D.......D....
...LD.....DL....
....LD...DL.....
....LD...DL.....
.....LD.DL......
.....LDDDL......
......DKD.......
......DDD.......
.....RR.RR......
...RRR...RRR....
..RR.R...R.RR...
..R...R.R...R...
..R...R.R...R...
..RR.RR.RR.RR...
...RRR...RRR....
................
................
"""

IMAGES['copy'] = """
................
NNNNNNNNN.......
NWWWWWWWN.......
NWGGGGGWN.......
NWWWWWWWN.......
NWGGGGGWN.......
NWWWWNNNNNNNNN..
NWGGGNWWWWWWWN..
NWWWWNWGGGGGWN..
NWGGGNWWWWWWWN..
NWWWWNWGGGGGWN..
NNNNNNWWWWWWWN..
.....NWGGGGGWN..
.....NWWWWWWWN..
.....NWGGGGGWN..
.....NWWWWWWWN..
.....NNNNNNNNN..
................
"""

IMAGES['paste'] = """
................
.....NNNNN......
..OOONLLSNOOO...
.OOONSSSSSNOOO..
.OOONNNNNNNOOO..
.OOOOOOOOOOOOO..
.OOOONNNNNNNNNN.
.OOOONWWWWWWWWN.
.OOOONWGGGGGGWN.
.OOOONWWWWWWWWN.
.OOOONWGGGGGGWN.
.OOOONWWWWWWWWN.
.OOOONWGGGGGGWN.
.OOOONWWWWWWWWN.
.OOOONWGGGGGWWN.
..OOONWWWWWWWWN.
.....NNNNNNNNNN.
................
"""

IMAGES['book'] = """
................
................
.NNNN......NNNN.
NWWWWNN..NNWWWWN
NWGGGWWNNWWGGGWN
NWWWWWWNNWWWWWWN
NWGGGGWNNWGGGGWN
NWWWWWWNNWWWWWWN
NWGGGGWNNWYYYYWN
NWWWWWWNNWWWWWWN
NWGGGGWNNWGGGGWN
NWWWWWWNNWWWWWWN
NWWWNNNNNNNNWWWN
NNNNBBBBBBBBNNNN
.BBBBBBBBBBBBBB.
................
................
................
"""


def arrow(pointing_left):
    rows = []
    for y in range(HEIGHT):
        row = ['.'] * WIDTH
        for x in range(WIDTH):
            # A head 6 columns long from the tip at column 2, a shaft 4 rows high.
            distance = x - 2
            half = (y * 2 - 17) / 2.0  # rows 8 and 9 are the middle
            in_head = 0 <= distance <= 6 and abs(half) <= distance + 0.5
            in_shaft = 8 <= x <= 13 and abs(half) <= 2
            if in_head or in_shaft:
                row[x] = 'K'
        rows.append(''.join(reversed(row)) if not pointing_left else ''.join(row))
    return '\n'.join(rows)


IMAGES['previous'] = arrow(True)
IMAGES['next'] = arrow(False)
IMAGES['pagebox'] = '\n'.join(['.' * WIDTH] * HEIGHT)

IMAGES['highlight'] = """
................
............NN..
...........NBBN.
..........NBBBN.
.........NBBBN..
........NBBBN...
.......NBBBN....
......NBBBN.....
.....NLSSN......
....NWSSN.......
....NWWN........
....KKN.........
....K...........
YYYYYYYYYYYYYYY.
YKKYKKKYYKKKYYY.
YYYYYYYYYYYYYYY.
yyyyyyyyyyyyyyy.
................
"""

IMAGES['notes'] = """
......SSS.......
.....S...S......
.....S.S.S......
.NNNNSNSNSNNNN..
.NYYYSYSYSYYYN..
.NYYYSYSYSYYYN..
.NYYYYYSYYYYYN..
.NYGGGGGGGGGYN..
.NYYYYYYYYYYYN..
.NYGGGGGGGGGYN..
.NYYYYYYYYYYYN..
.NYGGGGGGGGYYN..
.NYYYYYYYYYyyN..
.NYYYYYYYYyYYN..
.NYYYYYYYyYYYN..
.NNNNNNNNNNNN...
................
................
"""

ORDER = ['connect', 'home', 'save', 'cut', 'copy', 'paste', 'book',
         'previous', 'next', 'pagebox', 'highlight', 'notes']


def rows_of(name):
    rows = [row for row in IMAGES[name].strip('\n').split('\n')]
    if len(rows) != HEIGHT or any(len(row) != WIDTH for row in rows):
        sys.exit(f'{name}: every picture is {WIDTH} x {HEIGHT}')
    for row in rows:
        for colour in row:
            if colour not in PALETTE:
                sys.exit(f'{name}: no colour {colour!r}')
    return rows


def png(width, height, palette, pixels):
    """A 4-bit paletted PNG; pixels are rows of palette indexes."""
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for x in range(0, width, 2):
            raw.append((row[x] << 4) | row[x + 1])
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 4, 3, 0, 0, 0)) +
            chunk(b'PLTE', b''.join(bytes(colour) for colour in palette)) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            chunk(b'IEND', b''))


def main():
    keys = list(PALETTE)
    index = {key: number for number, key in enumerate(keys)}
    pictures = [rows_of(name) for name in ORDER]
    strip = [[index[picture[y][x]] for picture in pictures for x in range(WIDTH)]
             for y in range(HEIGHT)]
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'bitmaps',
                       'toolbar.png')
    with open(out, 'wb') as file:
        file.write(png(WIDTH * len(ORDER), HEIGHT, [PALETTE[key] for key in keys], strip))


if __name__ == '__main__':
    main()
