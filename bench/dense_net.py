#!/usr/bin/env python3
"""Writes a net of about SIZE bytes built of the shortest lines that each
add elements to the document, so that the conversion takes as much memory
per input byte as it can:

    points    one arc whose one drawing has a bend point per "0 0 "
    places    places of one empty name, one drawing each
    drawings  one place with a drawing per line
    comments  comments of one empty line each
    short-comments  comments of no line
    long-comments  comments of eight lines of words each
    arcs      arcs of one drawing with two bend points, all between one
              place and one transition
    coarse    coarse nodes of one empty name, one drawing each

    dense_net.py --kind KIND --bytes SIZE OUTPUT.nek
"""

import argparse

HEADER = "# NEK V4.3 petri net\n"
PLACE = 'P {%d\nx "" 0 0 0 [0] 0\nM 0 I %d N 0 0 0 0 0 0 0\n}\n'
TRANSITION = 'T {1\nx "" 0 0 [0] 0 0\nM 0 I 2 N 0 0 0 0 0 0 0 0\n}\n'
LONG_COMMENT = ("C {\ncm N 0 10 20\n"
                + '    "Förderband Qualität Übergabe Straße Lager Kühlung"\n' * 8
                + "}\n")
ARC = ("A {\nar 1 0 [0] 0 0\n0 0\n"
       "M 0 I %d N 0 P 1 I 1 N 0 T 1 I 2 N 0 0 0 0 0 2 10 20 30 40\n}\n")
COARSE = 'V {%d\ncn "" %d P\nM 0 I %d N 0 0 0 0 0\n}\n'


def points(size):
    start = (HEADER + PLACE % (1, 1) + TRANSITION + "A {\nx 1 0 [0] 0 0\n0\n"
             + "M 0 I 3 N 0 P 1 I 1 N 0 T 1 I 2 N 0 0 0 0 0 1")
    count = max(1, (size - len(start) - 3) // 4)
    return start + " 0 0" * count + "\n}\n"


def repeated(size, start, line, end=""):
    parts = [start]
    length = len(start) + len(end)
    number = 0
    while length < size:
        number += 1
        parts.append(line(number))
        length += len(parts[-1])
    return "".join(parts) + end


KINDS = {
    "points": points,
    "places": lambda size: repeated(size, HEADER,
                                    lambda number: PLACE % (number, number)),
    "drawings": lambda size: repeated(
        size, HEADER + 'P {1\nx "" 0 0 0 [0] 0\n',
        lambda number: "M 0 I %d N 0 0 0 0 0 0 0\n" % number, "}\n"),
    "comments": lambda size: repeated(
        size, HEADER, lambda _: 'C {\ncm N 0 0 0\n    ""\n}\n'),
    "short-comments": lambda size: repeated(
        size, HEADER, lambda _: "C {\ncm N 0 0 0\n}\n"),
    "long-comments": lambda size: repeated(size, HEADER,
                                           lambda _: LONG_COMMENT),
    "arcs": lambda size: repeated(size, HEADER + PLACE % (1, 1) + TRANSITION,
                                  lambda number: ARC % (number + 2)),
    "coarse": lambda size: repeated(
        size, HEADER, lambda number: COARSE % (number, number - 1, number)),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kind", choices=sorted(KINDS), required=True)
    parser.add_argument("--bytes", type=int, required=True,
                        help="size of the net, reached to within one line")
    parser.add_argument("output")
    arguments = parser.parse_args()
    with open(arguments.output, "wb") as out:
        out.write(KINDS[arguments.kind](arguments.bytes).encode("latin-1"))


if __name__ == "__main__":
    main()
