#!/usr/bin/env python3
"""Splits the heap at its peak, from a heaptrack run, into the document held
by the XML engine, the output buffers, and everything else.

    heap_split.py STACKS.TXT

STACKS.TXT is `heaptrack_print FILE -F STACKS.TXT --flamegraph-cost-type
peak`: one backtrace per line with the bytes it held at the peak.
"""

import collections
import sys

OUTPUT_FRAMES = ("DOMLSSerializer", "XMLFormatter", "WriteDocument")


def kind(stack):
    if any(frame in stack for frame in OUTPUT_FRAMES):
        return "output (serializer, formatter, file buffer)"
    if "xercesc" in stack:
        return "document in the engine"
    if "wxTextFile" in stack or "wxTextBuffer" in stack:
        return "input lines (wxTextFile)"
    return "everything else"


def main():
    totals = collections.Counter()
    with open(sys.argv[1], errors="replace") as stacks:
        for line in stacks:
            stack, _, count = line.rstrip("\n").rpartition(" ")
            if count.isdigit():
                totals[kind(stack)] += int(count)
    peak = sum(totals.values())
    mib = 1024.0 * 1024.0
    print("Heap at its peak, by owner:")
    for owner, size in totals.most_common():
        print("  %-46s %10.1f MiB  %5.1f%%" % (owner, size / mib,
                                                100.0 * size / peak))
    print("  %-46s %10.1f MiB" % ("peak heap", peak / mib))
    floor = (totals["document in the engine"] +
             totals["output (serializer, formatter, file buffer)"])
    if floor:
        print("  peak / (document + output) = %.3f" % (peak / floor))


if __name__ == "__main__":
    main()
