#!/usr/bin/env python3
"""Times the converter on the benchmark nets; bench/run.sh calls it.

For every size: input and output size, the median wall time over several
runs, MB of output per second, the peak resident memory, and the same
output reformatted by `xmllint --format`, timed in the same runs,
alternating with the converter; then the nets of all sizes converted in
one call, whose peak memory is set against that of the largest net alone.
Then batches of 1,000 tiny nets (N=2 and N=10 by default) converted in one
call against one call per net, with the peak of the batch against that of
its largest net alone. Then the crafted nets: for every section kind one
line of 8 KB, 64 KB, 512 KB and 4 MB built to make a backtracking search
of its pattern slow, once failing and once matching, each timed beside a
seeded net of the same file size. With --baseline a second binary is measured in
the same runs, alternating with the first; on a crafted net it runs once,
stopped after --crafted-limit seconds.
"""

import argparse
import glob
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import crafted_net  # noqa: E402


def generate(work, nodes, seed=1):
    path = os.path.join(work, "net%d.nek" % nodes)
    if not os.path.exists(path):
        subprocess.run([sys.executable, os.path.join(HERE, "generate_net.py"),
                        "--nodes", str(nodes), "--seed", str(seed), path],
                       check=True)
    return path


def timed(command, stdout=subprocess.DEVNULL):
    """Runs command under /usr/bin/time; returns (seconds, peak RSS KiB)."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] +
                       command, stdout=stdout, check=True)
        seconds = time.perf_counter() - start
        return seconds, int(report.read().split()[-1])


def digest(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def convert_size(binaries, work, nodes, runs):
    source = generate(work, nodes)
    results = {}
    for label, binary in binaries:
        directory = os.path.join(work, label)
        os.makedirs(directory, exist_ok=True)
        net = os.path.join(directory, os.path.basename(source))
        if not os.path.exists(net):
            os.link(source, net)
        results[label] = {"net": net, "times": [], "rss": [], "lint": []}
    for _ in range(runs):
        for label, binary in binaries:
            entry = results[label]
            seconds, rss = timed([binary, entry["net"]])
            entry["times"].append(seconds)
            entry["rss"].append(rss)
            output = entry["net"] + ".tvnek"
            with open(os.devnull, "wb") as sink:
                entry["lint"].append(
                    timed(["xmllint", "--format", output], stdout=sink)[0])
    for label, _ in binaries:
        entry = results[label]
        output = entry["net"] + ".tvnek"
        entry.update(input=os.path.getsize(entry["net"]),
                     output=os.path.getsize(output), sha=digest(output),
                     median=statistics.median(entry["times"]),
                     lint_median=statistics.median(entry["lint"]),
                     peak_rss=max(entry["rss"]))
    return results


def batch(binaries, work, nodes, count, runs):
    directory = os.path.join(work, "batch-%d-of-%d" % (count, nodes))
    if not os.path.isdir(directory):
        subprocess.run([sys.executable, os.path.join(HERE, "generate_net.py"),
                        "--nodes", str(nodes), "--batch", str(count),
                        directory], check=True)
    nets = sorted(glob.glob(os.path.join(directory, "*.nek")))
    largest = max(nets, key=os.path.getsize)
    results = {label: {"one": [], "each": [], "rss": 0, "largest_rss": 0}
               for label, _ in binaries}
    for _ in range(runs):
        for label, binary in binaries:
            seconds, rss = timed([binary] + nets)
            results[label]["one"].append(seconds)
            results[label]["rss"] = max(results[label]["rss"], rss)
            start = time.perf_counter()
            for net in nets:
                subprocess.run([binary, net], stdout=subprocess.DEVNULL,
                               check=True)
            results[label]["each"].append(time.perf_counter() - start)
            results[label]["largest_rss"] = max(
                results[label]["largest_rss"], timed([binary, largest])[1])
    return len(nets), results


def mixed_batch(binaries, sizes):
    """Converts the nets of every size in one call, smallest first, and
    returns per binary (batch peak RSS, peak RSS of the largest net alone)."""
    peaks = {}
    for label, binary in binaries:
        nets = [results[label]["net"] for _, results in sizes]
        alone = max(results[label]["peak_rss"] for _, results in sizes)
        peaks[label] = (timed([binary] + nets)[1], alone)
    return peaks


def report_sizes(binaries, sizes):
    print("%-10s %-9s %9s %9s %9s %8s %9s %9s %8s" % (
        "binary", "N", "input MB", "output MB", "median s", "MB/s",
        "peak MiB", "xmllint s", "ratio"))
    for nodes, results in sizes:
        for label, _ in binaries:
            r = results[label]
            print("%-10s %-9d %9.2f %9.2f %9.3f %8.1f %9.1f %9.3f %8.2f" % (
                label, nodes, r["input"] / 1e6, r["output"] / 1e6,
                r["median"], r["output"] / 1e6 / r["median"],
                r["peak_rss"] / 1024.0, r["lint_median"],
                r["median"] / r["lint_median"]))
    print("(ratio: converter time / xmllint --format time on the same output)")
    by_size = dict(sizes)
    if 10000 in by_size and 100000 in by_size:
        for label, _ in binaries:
            small, large = by_size[10000][label], by_size[100000][label]
            print("%s growth N=100,000 / N=10,000: time %.2fx, peak RSS "
                  "%.2fx" % (label, large["median"] / small["median"],
                             large["peak_rss"] / small["peak_rss"]))
    for nodes, results in sizes:
        hashes = {results[label]["sha"] for label, _ in binaries}
        print("N=%d output sha256 %s%s" % (
            nodes, results[binaries[0][0]]["sha"][:16],
            "" if len(hashes) == 1 else "  OUTPUTS DIFFER between binaries"))


def report_batch(binaries, nodes, count, results):
    for label, _ in binaries:
        r = results[label]
        one, each = statistics.median(r["one"]), statistics.median(r["each"])
        print("%s batch of %d nets of N=%d: one call %.3f s (peak %.1f MiB, "
              "largest net alone %.1f MiB), %d calls %.3f s, speed-up %.1fx"
              % (label, count, nodes, one, r["rss"] / 1024.0,
                 r["largest_rss"] / 1024.0, count, each, each / one))


def report_mixed(binaries, sizes, peaks):
    names = ", ".join("N=%d" % nodes for nodes, _ in sizes)
    for label, _ in binaries:
        batch_rss, alone = peaks[label]
        print("%s one call over %s: peak %.1f MiB, largest net alone %.1f "
              "MiB, ratio %.3f" % (label, names, batch_rss / 1024.0,
                                   alone / 1024.0, batch_rss / alone))


def net_of_size(work, size):
    """A seeded net of about size bytes, its node count found by scaling."""
    nodes = max(2, size // 550)
    path = generate(work, nodes)
    nodes = max(2, round(nodes * size / os.path.getsize(path)))
    return generate(work, nodes)


def console_run(binary, net, limit):
    """Converts net once; returns (seconds or None after limit, console
    line, bytes on standard error)."""
    start = time.perf_counter()
    try:
        done = subprocess.run([binary, os.path.basename(net)],
                              cwd=os.path.dirname(net), capture_output=True,
                              timeout=limit)
    except subprocess.TimeoutExpired:
        return None, "", 0
    seconds = time.perf_counter() - start
    return seconds, done.stdout.decode("latin-1").strip(), len(done.stderr)


def crafted_rows(work, sizes):
    """(row name, expected end of the console line, {size: net path})."""
    rows = [("normal net (same file size)", "-> ", {})]
    for size in sizes:
        rows[0][2][size] = net_of_size(work, size)
    for kind in crafted_net.SHAPES:
        for matching in (False, True):
            paths = {}
            for size in sizes:
                path = os.path.join(work, "crafted-%s-%s-%d.nek" % (
                    kind, "match" if matching else "fail", size))
                if not os.path.exists(path):
                    with open(path, "wb") as out:
                        out.write(crafted_net.crafted_net(kind, size, matching))
                paths[size] = path
            rows.append(("%s description, %s" % (
                crafted_net.KIND_NAMES[kind],
                "matching" if matching else "failing"),
                "-> " if matching else "error in line 3.", paths))
    return rows


def crafted(binaries, work, sizes, runs, limit):
    """Times every crafted net and the seeded nets of the same sizes; the
    baseline is not run on the larger nets of a row once it was stopped.
    Returns per binary {row name: {size: (seconds or None, console line,
    stderr bytes), or None when not run}}."""
    directory = os.path.join(work, "crafted")
    os.makedirs(directory, exist_ok=True)
    rows = crafted_rows(directory, sizes)
    results = {label: {} for label, _ in binaries}
    for name, _, paths in rows:
        for label, binary in binaries:
            results[label][name] = {}
            stopped = False
            for size in sizes:
                if stopped:
                    results[label][name][size] = None
                    continue
                if label == "current":
                    measured = [console_run(binary, paths[size], None)
                                for _ in range(runs)]
                    seconds = statistics.median(m[0] for m in measured)
                    results[label][name][size] = (seconds,) + measured[0][1:]
                else:
                    results[label][name][size] = console_run(
                        binary, paths[size], limit)
                    stopped = results[label][name][size][0] is None
    return rows, results


def size_name(size):
    return "%d KB" % (size // 1024) if size < 1 << 20 else "%d MB" % (
        size >> 20)


def report_crafted(binaries, rows, results, sizes, runs, limit):
    print()
    print("Crafted lines (current: median of %d runs; baseline: one run, "
          "stopped after %d s, and not run on the larger nets of its row "
          "then):" % (runs, limit))
    growth = len(sizes) > 1
    header = ["binary", "line"] + [size_name(s) + " s" for s in sizes]
    if growth:
        header.append("%s / %s" % (size_name(sizes[-1]), size_name(sizes[-2])))
    header.append("console")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for name, expected, _ in rows:
        for label, _ in binaries:
            cells = [label, name]
            times = []
            console = set()
            for size in sizes:
                if results[label][name][size] is None:
                    times.append(None)
                    cells.append("not run")
                    continue
                seconds, line, errors = results[label][name][size]
                times.append(seconds)
                if seconds is None:
                    cells.append("> %d" % limit)
                    continue
                cells.append("%.3f" % seconds)
                console.add("-> written" if "-> '" in line else
                            line.split("' ", 1)[-1])
                if expected not in line or errors:
                    print("UNEXPECTED: %s %s %s: %r, %d bytes on standard "
                          "error" % (label, name, size_name(size), line,
                                     errors))
            if growth:
                cells.append("%.1fx" % (times[-1] / times[-2])
                             if None not in times[-2:] else "")
            cells.append(" / ".join(sorted(console)))
            print("| " + " | ".join(cells) + " |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--baseline", help="a second binary to compare")
    parser.add_argument("--work", required=True)
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--large-runs", type=int, default=3,
                        help="runs for N=100,000")
    parser.add_argument("--batch", type=int, default=1000)
    parser.add_argument("--batch-nodes", default="2,10",
                        help="N of the batch's nets; one batch per value")
    parser.add_argument("--batch-runs", type=int, default=3)
    parser.add_argument("--crafted-sizes",
                        default="8192,65536,524288,4194304",
                        help="line lengths of the crafted nets; empty: none")
    parser.add_argument("--crafted-runs", type=int, default=3)
    parser.add_argument("--crafted-limit", type=int, default=120,
                        help="seconds the baseline may take on a crafted net")
    arguments = parser.parse_args()
    if not shutil.which("xmllint"):
        sys.exit("xmllint is missing (Debian package libxml2-utils)")

    binaries = [("current", os.path.abspath(arguments.binary))]
    if arguments.baseline:
        binaries.append(("baseline", os.path.abspath(arguments.baseline)))
    os.makedirs(arguments.work, exist_ok=True)
    print("date %s, %d cores (nproc), %s" % (
        time.strftime("%Y-%m-%d %H:%M"), os.cpu_count(),
        ", ".join("%s=%s" % b for b in binaries)))
    sizes = []
    for nodes in [int(n) for n in arguments.sizes.split(",") if n]:
        runs = arguments.large_runs if nodes >= 100000 else arguments.runs
        sizes.append((nodes, convert_size(binaries, arguments.work, nodes,
                                          runs)))
    if sizes:
        report_sizes(binaries, sizes)
    if len(sizes) > 1:
        report_mixed(binaries, sizes, mixed_batch(binaries, sizes))
    for nodes in [int(n) for n in arguments.batch_nodes.split(",") if n]:
        if not arguments.batch:
            break
        count, results = batch(binaries, arguments.work, nodes,
                               arguments.batch, arguments.batch_runs)
        report_batch(binaries, nodes, count, results)
    crafted_sizes = [int(n) for n in arguments.crafted_sizes.split(",") if n]
    if crafted_sizes:
        rows, results = crafted(binaries, arguments.work, crafted_sizes,
                                arguments.crafted_runs,
                                arguments.crafted_limit)
        report_crafted(binaries, rows, results, crafted_sizes,
                       arguments.crafted_runs, arguments.crafted_limit)


if __name__ == "__main__":
    main()
