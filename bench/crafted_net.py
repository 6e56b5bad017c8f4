#!/usr/bin/env python3
"""Writes a net whose one long line makes a backtracking search of its line
pattern slow: for every section kind its description line, built of a
fragment that the pattern's leading ".+" and its groups can each take in
many ways, repeated up to the size asked for. The line either just fails to
match (the conversion stops with " error in line 3.") or matches with the
whole repetition inside its groups (the net converts).

    crafted_net.py --kind P|T|V|A|C --bytes SIZE [--matching] OUTPUT.nek
"""

import argparse

HEADER = "# NEK V4.3 petri net\n"

# kind: (opening line, start of the line, repeated fragment, end that fails,
# end that matches, lines that close the section)
SHAPES = {
    "P": ("P {1", 'x "', 'a " b ', '" 0 1 0 [a] 2', '" 0 1 0 [a] 1',
          ["M 0 I 1 N 0 10 20 1 2 0 0", "}"]),
    "T": ("T {1", 'x "', 'a " b ', '" 0 0 [a] 9 0', '" 0 0 [a] 3 0',
          ["M 0 I 1 N 0 10 20 1 2 0 0 0", "}"]),
    "V": ("V {1", 'x "', 'a " 1 ', '" 1 X', '" 1 P',
          ["M 0 I 1 N 0 10 20 1 2", "}"]),
    "A": ("A {", "", 'x "a" 1 [ ', "", " 1 0 [a] 0 0", ["0 0", "}"]),
    "C": ("C {", "", "M 0 ", "", " N 0 1 2", ['    "text"', "}"]),
}

KIND_NAMES = {"P": "place", "T": "transition", "V": "coarse node",
              "A": "arc", "C": "comment"}


def crafted_line(kind, size, matching):
    _, start, fragment, fails, matches, _ = SHAPES[kind]
    end = matches if matching else fails
    count = max(1, (size - len(start) - len(end)) // len(fragment))
    return start + fragment * count + end


def crafted_net(kind, size, matching):
    """The net's bytes: header, the opening line, the crafted line, the rest
    of the section."""
    opening, _, _, _, _, rest = SHAPES[kind]
    lines = [HEADER.rstrip("\n"), opening, crafted_line(kind, size, matching)]
    return ("\n".join(lines + rest) + "\n").encode("latin-1")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kind", choices=sorted(SHAPES), required=True)
    parser.add_argument("--bytes", type=int, required=True,
                        help="length of the crafted line")
    parser.add_argument("--matching", action="store_true",
                        help="end the line so that its pattern matches")
    parser.add_argument("output")
    arguments = parser.parse_args()
    with open(arguments.output, "wb") as out:
        out.write(crafted_net(arguments.kind, arguments.bytes,
                              arguments.matching))


if __name__ == "__main__":
    main()
