#!/usr/bin/env python3
"""Times the converter on the benchmark nets; bench/run.sh calls it.

For every size: input and output size, the median wall time over several
runs, MB of output per second, the peak resident memory, and the same
output reformatted by `xmllint --format`, timed in the same runs,
alternating with the converter; then the nets of all sizes converted in
one call, whose peak memory is set against that of the largest net alone.
Then batches of 1,000 tiny nets (N=2 and N=10 by default) converted in one
call against one call per net, with the peak of the batch against that of
its largest net alone. With --baseline a second binary is measured in the
same runs, alternating with the first.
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
    report_sizes(binaries, sizes)
    if len(sizes) > 1:
        report_mixed(binaries, sizes, mixed_batch(binaries, sizes))
    for nodes in [int(n) for n in arguments.batch_nodes.split(",") if n]:
        if not arguments.batch:
            break
        count, results = batch(binaries, arguments.work, nodes,
                               arguments.batch, arguments.batch_runs)
        report_batch(binaries, nodes, count, results)


if __name__ == "__main__":
    main()
