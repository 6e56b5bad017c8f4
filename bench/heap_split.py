#!/usr/bin/env python3
"""Splits the heap at its peak, from a heaptrack run, into the document held
by the XML engine, the output buffers, and everything else.

    heap_split.py STACKS.TXT

STACKS.TXT is `heaptrack_print FILE -F STACKS.TXT --flamegraph-cost-type
peak`: one backtrace per line with the bytes it held at the peak.
"""

import collections
import sys

OUTPUT_FRAMES = ("xercesc_3_2::DOMLSSerializer", "xercesc_3_2::XMLFormatter",
                 "WriteDocument(")
INPUT_FRAMES = ("wxTextBuffer::Open(", "wxTextFile::OnRead(")
REGISTRY_FRAMES = ("GetOrDrawId(", "GetPlaceNode(", "GetTransitionNode(")


def kind(stack):
    frames = [frame.strip() for frame in stack.split(";")]
    starts = lambda prefixes: any(f.startswith(prefixes) for f in frames)
    if starts(OUTPUT_FRAMES):
        return "output (serializer, formatter, file buffer)"
    if starts(("xercesc_",)):
        return "document in the engine"
    if starts(INPUT_FRAMES):
        return "input lines (wxTextFile)"
    if starts(REGISTRY_FRAMES):
        return "node registry"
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
