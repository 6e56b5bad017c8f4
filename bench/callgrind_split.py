#!/usr/bin/env python3
"""Sums a callgrind profile by shared object and splits it into the XML
engine's share and everything else.

    callgrind_split.py CALLGRIND.OUT [OUR_BINARY_NAME]

The engine's share is the instructions executed in libxerces-c plus those of
the libraries it calls itself (the C and C++ runtime, ICU, ...), less the
callbacks it makes into the converter (the output sink). Everything else is
ours: the converter's own code, wxWidgets base, the line patterns' engine
(RE2; PCRE2 under wxWidgets in older builds), and the runtime work called
from them, plus process start-up.
"""

import collections
import os
import sys

ENGINE = "libxerces-c"
RUNTIME = ("libc.so", "libstdc++", "libm.so", "libgcc_s", "libc-")


def parse(path):
    """Returns (self cost by object, calls from the engine to each object,
    total). Costs are the first event (Ir)."""
    names = {"ob": {}, "fn": {}}
    self_cost = collections.Counter()
    engine_calls = collections.Counter()
    entry_calls = 0
    current_ob = ""
    call_ob = None
    pending_call = False
    total = 0

    def name(kind, text):
        text = text.strip()
        if text.startswith("("):
            key, _, rest = text.partition(")")
            rest = rest.strip()
            if rest:
                names[kind][key] = rest
                return rest
            return names[kind].get(key, key)
        return text

    with open(path, errors="replace") as profile:
        for line in profile:
            if not line.strip() or line.startswith("#"):
                continue
            head = line[0]
            if head.isdigit() or head in "+-*":
                if not pending_call:
                    fields = line.split()
                    if len(fields) > 1:
                        self_cost[current_ob] += int(fields[1])
                    continue
                fields = line.split()
                cost = int(fields[1]) if len(fields) > 1 else 0
                callee = call_ob if call_ob is not None else current_ob
                if ENGINE in current_ob and ENGINE not in callee:
                    engine_calls[callee] += cost
                if ENGINE not in current_ob and ENGINE in callee:
                    entry_calls += cost
                pending_call = False
                call_ob = None
                continue
            key, _, value = line.partition("=")
            if key == "ob":
                current_ob = name("ob", value)
            elif key == "cob":
                call_ob = name("ob", value)
            elif key in ("fn", "cfn"):
                name("fn", value)
            elif key == "calls":
                pending_call = True
            elif line.startswith("totals:") or line.startswith("summary:"):
                total = max(total, int(line.split()[1]))
    return self_cost, engine_calls, entry_calls, total


def short(path):
    return os.path.basename(path) or path


def main():
    path = sys.argv[1]
    ours = sys.argv[2] if len(sys.argv) > 2 else "nek2travix"
    self_cost, engine_calls, entry_calls, total = parse(path)
    total = total or sum(self_cost.values())

    is_ours = lambda ob: short(ob) == ours
    engine_self = sum(c for ob, c in self_cost.items() if ENGINE in ob)
    engine = engine_self + sum(c for ob, c in engine_calls.items()
                               if not is_ours(ob))
    callbacks = sum(c for ob, c in engine_calls.items() if is_ours(ob))

    buckets = collections.Counter()
    for ob, cost in self_cost.items():
        if ENGINE in ob:
            continue
        if is_ours(ob):
            buckets["our code (" + ours + ")"] += cost
        elif "libwx_base" in ob:
            buckets["libwx_baseu"] += cost
        elif "libpcre2" in ob:
            buckets["libpcre2"] += cost
        elif "libre2" in ob:
            buckets["libre2"] += cost
        elif any(part in short(ob) for part in RUNTIME):
            buckets["libstdc++/libc/libm"] += cost
        elif "ld-linux" in ob:
            buckets["ld.so (start-up)"] += cost
        else:
            buckets["other objects"] += cost
    for ob, cost in engine_calls.items():
        if is_ours(ob) or ENGINE in ob:
            continue
        if any(part in short(ob) for part in RUNTIME):
            buckets["libstdc++/libc/libm"] -= cost
        elif "ld-linux" in ob:
            buckets["ld.so (start-up)"] -= cost
        else:
            buckets["other objects"] -= cost

    print("Instructions (Ir) by shared object, self cost:")
    rest = 0
    for ob, cost in self_cost.most_common():
        if cost < total / 10000:
            rest += cost
            continue
        print("  %-34s %15d  %5.1f%%" % (short(ob), cost, 100.0 * cost / total))
    print("  %-34s %15d  %5.1f%%" % ("(the others, each below 0.01%)", rest,
                                      100.0 * rest / total))
    print()
    print("Split:")
    print("  %-34s %15d  %5.1f%%" % ("total", total, 100.0))
    print("  %-34s %15d  %5.1f%%" % ("engine (libxerces-c + its calls)",
                                      engine, 100.0 * engine / total))
    outside = total - engine
    print("  %-34s %15d  %5.1f%%" % ("outside the engine", outside,
                                      100.0 * outside / total))
    for bucket, cost in buckets.most_common():
        print("    %-32s %15d  %5.1f%%" % (bucket, cost, 100.0 * cost / total))
    print("  (check: calls into the engine from outside %d, its callbacks "
          "into %s %d)" % (entry_calls, ours, callbacks))
    print("  outside / engine = %.3f" % (outside / engine))


if __name__ == "__main__":
    main()
