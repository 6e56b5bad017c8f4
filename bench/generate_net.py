#!/usr/bin/env python3
"""Writes seeded NEK V4.3 nets for the benchmark.

A net of size N holds N places, N transitions, 2N arcs, N/50 coarse nodes
and N/20 comments. Every place, transition and coarse node has one or two
drawings, every arc drawing two to four bend points, and names and comment
texts carry Latin-1 letters. The same size and seed always give the same
bytes.

    generate_net.py --nodes N [--seed S] OUTPUT.nek
    generate_net.py --nodes N --batch COUNT DIRECTORY   (COUNT nets)
"""

import argparse
import os
import random

SYLLABLES = ["lag", "er", "grö", "ße", "über", "gang", "prü", "fung", "kaf",
             "fee", "señ", "al", "ç", "ão", "mä", "ß", "ka", "pa", "zi", "tät",
             "ré", "seau", "fen", "ster", "ø", "å", "bü", "ro", "tür", "ein"]
WORDS = ["Puffer", "Maschine", "Prüfstand", "Übergabe", "Straße", "Säge",
         "Bohrwerk", "Förderband", "Lager", "Qualität", "Kühlung", "Café",
         "Señal", "Garçon", "Ökonomie", "Ärger", "Fräse", "größer", "Müll"]


def name(rng, number):
    letters = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 3)))
    return "%s %s %d" % (letters.capitalize(), rng.choice(WORDS), number)


def sentence(rng):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 7)))


class Net:
    def __init__(self, rng, nodes):
        self.rng = rng
        self.nodes = nodes
        self.subnets = max(1, nodes // 50)
        self.graphic = 0
        self.drawings = {}  # (kind, number) -> [(graphic id, net)]
        self.lines = ["# NEK V4.3 petri net"]

    def next_graphic(self):
        self.graphic += 1
        return self.graphic

    def position(self):
        return self.rng.randint(-200, 4000), self.rng.randint(-200, 3000)

    def offsets(self):
        return self.rng.randint(-40, 40), self.rng.randint(-40, 40)

    def node_drawings(self, kind, number):
        drawings = []
        for index in range(self.rng.randint(1, 2)):
            net = 0 if index == 0 else self.rng.randint(1, self.subnets)
            drawings.append((self.next_graphic(), net))
        self.drawings[(kind, number)] = drawings
        return drawings

    def comment_lines(self):
        lines = []
        for _ in range(self.rng.choice([0, 0, 0, 1, 1, 2])):
            text = sentence(self.rng)
            if self.rng.random() < 0.2:
                text += ' \\"%s\\"' % self.rng.choice(WORDS)
            lines.append('"%s"' % text)
        return lines

    def place(self, number):
        rng = self.rng
        self.lines += ["P {%d" % number,
                       'pl "%s" 0 %d 0 [%d] %d' % (
                           name(rng, number), rng.randint(0, 12),
                           rng.randint(0, 3), rng.randint(0, 1))]
        self.lines += self.comment_lines()
        for graphic, net in self.node_drawings("P", number):
            x, y = self.position()
            xoff, yoff = self.offsets()
            self.lines.append("M %d I %d N %d %d %d %d %d 0 0" % (
                rng.choice([0, 0, 0, 1, 2]), graphic, net, x, y, xoff, yoff))
        self.lines.append("}")

    def transition(self, number):
        rng = self.rng
        self.lines += ["T {%d" % number,
                       'tr "%s" 0 0 [%d] %d 0' % (
                           name(rng, number), rng.randint(0, 3),
                           rng.randint(0, 5))]
        self.lines += self.comment_lines()
        for graphic, net in self.node_drawings("T", number):
            x, y = self.position()
            xoff, yoff = self.offsets()
            self.lines.append("M %d I %d N %d %d %d %d %d 0 0 0" % (
                rng.choice([0, 0, 0, 1, 2]), graphic, net, x, y, xoff, yoff))
        self.lines.append("}")

    def coarse(self, number):
        rng = self.rng
        self.lines += ["V {%d" % number,
                       'cn "%s" %d %s' % (name(rng, number), number - 1,
                                          rng.choice("PT"))]
        for graphic, net in self.node_drawings("V", number):
            x, y = self.position()
            xoff, yoff = self.offsets()
            self.lines.append("M 0 I %d N %d %d %d %d %d" % (
                graphic, net, x, y, xoff, yoff))
        self.lines.append("}")

    def comment(self):
        rng = self.rng
        x, y = rng.randint(0, 4000), rng.randint(0, 3000)
        self.lines += ["C {", "cm N %d %d %d" % (rng.randint(0, self.subnets),
                                                 x, y)]
        for _ in range(rng.randint(1, 3)):
            self.lines.append('    "%s"' % sentence(rng))
        self.lines.append("}")

    def endpoint(self, kind):
        coarse = self.nodes // 50
        if coarse and self.rng.random() < 0.04:
            kind = "V"
            number = self.rng.randint(1, coarse)
        else:
            number = self.rng.randint(1, self.nodes)
        graphic, net = self.drawings[(kind, number)][0]
        return "%s %d I %d N %d" % (kind, number, graphic, net)

    def arc(self, index):
        rng = self.rng
        source, target = ("P", "T") if index % 2 == 0 else ("T", "P")
        ends = "%s %s" % (self.endpoint(source), self.endpoint(target))
        self.lines += ["A {", "ar %d 0 [0] %d %d" % (
            rng.choice([1, 1, 1, 2, 3]), rng.randint(0, 3), rng.randint(0, 4)),
            "0 0"]
        modes = [0] if rng.random() < 0.8 else [0, rng.choice([2, 3])]
        for mode in modes:
            points = rng.randint(2, 4)
            coordinates = " ".join(
                "%d %d" % (rng.randint(0, 4000), rng.randint(0, 3000))
                for _ in range(points))
            xoff, yoff = self.offsets()
            self.lines.append("M %d I %d N %d %s %d %d 0 0 %d %s" % (
                mode, self.next_graphic(), 0 if mode == 0 else 1, ends,
                xoff, yoff, points, coordinates))
        self.lines.append("}")


def build(nodes, seed):
    net = Net(random.Random(seed), nodes)
    comments = nodes // 20
    sections = [("P", n) for n in range(1, nodes + 1)]
    sections += [("T", n) for n in range(1, nodes + 1)]
    sections += [("V", n) for n in range(1, nodes // 50 + 1)]
    for index in range(comments):
        sections.insert(net.rng.randint(0, len(sections)), ("C", index))
    for kind, number in sections:
        {"P": net.place, "T": net.transition, "V": net.coarse,
         "C": lambda _: net.comment()}[kind](number)
    for index in range(2 * nodes):
        net.arc(index)
    return ("\n".join(net.lines) + "\n").encode("latin-1")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nodes", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--batch", type=int, default=0,
                        help="write this many nets, seeds SEED, SEED+1, ...")
    parser.add_argument("output")
    arguments = parser.parse_args()
    if arguments.batch:
        os.makedirs(arguments.output, exist_ok=True)
        for index in range(arguments.batch):
            path = os.path.join(arguments.output, "tiny%04d.nek" % index)
            with open(path, "wb") as out:
                out.write(build(arguments.nodes, arguments.seed + index))
    else:
        with open(arguments.output, "wb") as out:
            out.write(build(arguments.nodes, arguments.seed))


if __name__ == "__main__":
    main()
