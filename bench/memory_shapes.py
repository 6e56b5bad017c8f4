#!/usr/bin/env python3
"""Measures the peak resident memory of one conversion for every net shape
that bench/ makes, at several sizes, with and without --svg, and sets it
against the input's size and the estimate from that size:

    seeded      generate_net.py --nodes N
    KIND        dense_net.py --kind KIND --bytes SIZE, for each of its kinds
    crafted-K   crafted_net.py --kind K --bytes SIZE --matching, and the
                same failing (crafted-K-fails), for every section kind

    memory_shapes.py BINARY [--sizes MB,...] [--nodes N,...] [--jobs J]
        [--shapes SHAPE,...] [--work DIRECTORY] [--json FILE]

Prints a Markdown table: input bytes, peak RSS KiB and peak bytes per input
byte, without and with --svg. Each peak is that of /usr/bin/time -f %M over
one run; up to J runs go at once (2 by default), which the machine must
have the memory for. --json writes every row as well.
"""

import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DENSE_KINDS = ["points", "places", "drawings", "comments", "short-comments", "long-comments",
               "arcs", "coarse"]
CRAFTED_KINDS = ["P", "T", "V", "A", "C"]


def write_net(work, shape, size):
    path = os.path.join(work, "%s-%d.nek" % (shape, size))
    if os.path.exists(path):
        return path
    if shape == "seeded":
        command = ["generate_net.py", "--nodes", str(size)]
    elif shape.startswith("crafted-"):
        kind = shape.split("-")[1]
        command = ["crafted_net.py", "--kind", kind, "--bytes", str(size)]
        if not shape.endswith("-fails"):
            command.append("--matching")
    else:
        command = ["dense_net.py", "--kind", shape, "--bytes", str(size)]
    command[0] = os.path.join(HERE, command[0])
    subprocess.run([sys.executable] + command + [path + ".part"], check=True)
    os.rename(path + ".part", path)
    return path


def peak(binary, net, svg):
    """The peak RSS KiB of converting net in a directory of its own."""
    with tempfile.TemporaryDirectory(dir=os.path.dirname(net)) as directory:
        copy = os.path.join(directory, os.path.basename(net))
        os.link(net, copy)
        report = os.path.join(directory, "time")
        command = ["/usr/bin/time", "-f", "%M", "-o", report, binary]
        command += ["--svg"] if svg else []
        subprocess.run(command + [copy], cwd=directory,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=False)
        with open(report) as text:
            return int(text.read().split()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("--sizes", default="0.5,2,8",
                        help="sizes of the dense and crafted nets, in MB")
    parser.add_argument("--nodes", default="1000,10000,40000",
                        help="sizes of the seeded nets")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--work", default=os.path.join(
        os.environ.get("BENCH_BUILD_DIR", "build-bench"), "bench-work",
        "memory-shapes"))
    parser.add_argument("--shapes", help="only these shapes")
    parser.add_argument("--json")
    arguments = parser.parse_args()
    binary = os.path.abspath(arguments.binary)
    os.makedirs(arguments.work, exist_ok=True)
    sizes = [int(float(mb) * 1e6) for mb in arguments.sizes.split(",")]
    nets = [("seeded", int(n)) for n in arguments.nodes.split(",")]
    nets += [(kind, size) for kind in DENSE_KINDS for size in sizes]
    nets += [("crafted-%s%s" % (kind, suffix), size)
             for kind in CRAFTED_KINDS for suffix in ["", "-fails"]
             for size in sizes]
    if arguments.shapes:
        nets = [net for net in nets if net[0] in arguments.shapes.split(",")]
    paths = [write_net(arguments.work, shape, size) for shape, size in nets]
    with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        plain = pool.map(lambda path: peak(binary, path, False), paths)
        pictured = pool.map(lambda path: peak(binary, path, True), paths)
        rows = [{"shape": shape, "size": size, "path": path,
                 "bytes": os.path.getsize(path), "peak": a, "peak_svg": b}
                for (shape, size), path, a, b
                in zip(nets, paths, list(plain), list(pictured))]
    print("| net | input bytes | peak KiB | per input byte "
          "| peak KiB, --svg | per input byte, --svg |")
    print("|---|---:|---:|---:|---:|---:|")
    for row in rows:
        label = ("seeded, N = {:,}".format(row["size"])
                 if row["shape"] == "seeded"
                 else "{}, {:g} MB".format(row["shape"], row["size"] / 1e6))
        print("| {} | {:,} | {:,} | {:.1f} | {:,} | {:.1f} |".format(
            label, row["bytes"], row["peak"],
            row["peak"] * 1024 / row["bytes"], row["peak_svg"],
            row["peak_svg"] * 1024 / row["bytes"]))
    if arguments.json:
        with open(arguments.json, "w") as out:
            json.dump(rows, out, indent=1)


if __name__ == "__main__":
    main()
