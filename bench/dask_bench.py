#!/usr/bin/env python3
"""Throughput of describing jobs on a Dask LocalCluster against `regdesc --batch` on the
same list, and the cost of one task.

    PYTHONPATH=BUILD/python /usr/bin/python3 bench/dask_bench.py BUILD [JOBS] [RUNS]

JOBS describing jobs (angle mode 2, classic road) over the example photographs with their
region files, taken in turn, run
  - by `regdesc --threads 2 --batch LIST`,
  - as tasks of a LocalCluster (examples/dask_describe.py's describe_on_cluster) of 2
    worker processes x 1 thread: with a task per job and Dask's own worker settings, with
    the recipe's jobs per task, and with the recipe's worker settings too; and of 1 worker
    process x 2 threads (the GIL released by the jobs) as the recipe sets it up,
each RUNS times in turn. The median wall time of each is printed with its ratio to
--batch (throughput: above 1 is faster), and so is the processor time it used (the
cluster's: this process, which holds client and scheduler, its workers and nannies), whose
ratio is the throughput on a machine that nothing else loads. Each cluster is started
once, outside the timing.
Then the cost of a task: 400 jobs of a 16 x 16 image with one region (their own work is
a few microseconds), per job, on the cluster and in --batch. Every run's files are checked
against --batch's, byte for byte.
"""

import os
import pathlib
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import regdesc.batch

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "examples"))
from dask_describe import LOCAL_WORKER_CONFIG, default_jobs_per_task, describe_on_cluster  # noqa: E402

TINY_JOBS = 400


def write_list(path, jobs):
    path.write_text("".join(" ".join(words) + "\n" for words in jobs))
    return regdesc.batch.read_jobs(path)


def photo_jobs(count, out):
    photos = sorted(p.with_suffix("") for p in (ROOT / "examples").glob("*.png")
                    if p.with_suffix(".regions").exists())
    return [["2", str(photos[k % len(photos)]) + ".png", str(photos[k % len(photos)]) + ".regions",
             str(out / ("%d.sift" % k))] for k in range(count)]


def tiny_jobs(count, folder, out):
    image = folder / "tiny.pgm"
    image.write_bytes(b"P5\n16 16\n255\n" + bytes((7 * i) % 256 for i in range(256)))
    regions = folder / "tiny.regions"
    regions.write_text("1\n1\n8 8 0.1 0 0.1\n")
    return [["0", str(image), str(regions), str(out / ("%d.sift" % k))] for k in range(count)]


def tree_bytes(folder):
    return {p.name: p.read_bytes() for p in folder.iterdir()}


def fresh(folder):
    folder.mkdir(parents=True, exist_ok=True)
    for p in folder.iterdir():
        p.unlink()
    return folder


def process_seconds():
    """Processor time (user + system) of this process so far."""
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def cluster_seconds(client):
    """Processor time so far of this process (client and scheduler), every worker and
    every nanny."""
    import psutil

    def used():
        times = psutil.Process().cpu_times()
        return times.user + times.system

    return process_seconds() + sum(client.run(used).values()) + sum(client.run(used, nanny=True).values())


def time_batch(tool, listing):
    """Wall and processor seconds of --batch on the list."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.perf_counter()
    subprocess.run([str(tool), "--threads", "2", "--batch", str(listing)], check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime


def time_cluster(client, jobs, jobs_per_task):
    """Wall and processor seconds of the cluster running the jobs."""
    class Quiet:
        def write(self, text):
            pass

        def flush(self):
            pass

    used = cluster_seconds(client)
    started = time.perf_counter()
    outcomes = describe_on_cluster(client, jobs, jobs_per_task, report=Quiet(), progress=Quiet())
    wall = time.perf_counter() - started
    used = cluster_seconds(client) - used
    assert all(outcome.ok for outcome in outcomes), [o.report() for o in outcomes if not o.ok][:3]
    return wall, used


# The ways the cluster runs the list: (workers, threads per worker, jobs per task (0: the
# recipe's default), the recipe's worker settings (False: Dask's own, profiler on)).
WAYS = {
    "2 x 1, 1 job per task, Dask's settings": (2, 1, 1, False),
    "2 x 1, default jobs per task, Dask's": (2, 1, 0, False),
    "2 x 1, the recipe's defaults": (2, 1, 0, True),
    "1 x 2, the recipe's defaults": (1, 2, 0, True),
}


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "bench")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 120
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    tool = build / "regdesc"
    import dask
    from distributed import Client, LocalCluster

    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        lists = {}
        for name, make in (("photos", lambda out: photo_jobs(count, out)),
                           ("tiny", lambda out: tiny_jobs(TINY_JOBS, work, out))):
            for k, who in enumerate(["batch"] + list(WAYS)):
                out = work / name / str(k)
                listing = work / ("%s%d.txt" % (name, k))
                lists[name, who] = (out, listing, write_list(listing, make(out)))

        clusters = {}
        for workers, threads, _, lean in WAYS.values():
            if (workers, threads, lean) in clusters:
                continue
            started = time.perf_counter()
            with dask.config.set(LOCAL_WORKER_CONFIG if lean else {}):
                cluster = LocalCluster(n_workers=workers, threads_per_worker=threads, processes=True,
                                       dashboard_address=":0")
            client = Client(cluster)
            client.run(lambda: __import__("regdesc.batch"))  # the module loaded on every worker
            clusters[workers, threads, lean] = (cluster, client, time.perf_counter() - started)
        times = {}
        try:
            for name in ("photos", "tiny"):
                for _ in range(runs):  # the ways in turn, so that load on the machine hits all
                    out, listing, _ = lists[name, "batch"]
                    fresh(out)
                    times.setdefault((name, "batch"), []).append(time_batch(tool, listing))
                    reference = tree_bytes(out)
                    for who, (workers, threads, per_task, lean) in WAYS.items():
                        out, _, jobs = lists[name, who]
                        fresh(out)
                        per_task = per_task or default_jobs_per_task(jobs, workers * threads)
                        client = clusters[workers, threads, lean][1]
                        times.setdefault((name, who), []).append(time_cluster(client, jobs, per_task))
                        assert tree_bytes(out) == reference, "%s: files differ from --batch" % who
        finally:
            for cluster, client, _ in clusters.values():
                client.close()
                cluster.close()

    flags = open("/proc/cpuinfo").read()
    vector = "avx512" if "avx512f" in flags else "avx2" if "avx2" in flags else "sse"

    def median(name, who, k):
        return statistics.median(t[k] for t in times[name, who])

    print("%d jobs over the example photographs (median of %d runs; %s; %d cores; load %.1f)" %
          (count, runs, vector, len(os.sched_getaffinity(0)), os.getloadavg()[0]))
    print("  %-40s %8s %10s %9s %10s" % ("", "wall s", "wall ratio", "cpu s", "cpu ratio"))
    for who in ["batch"] + list(WAYS):
        wall, cpu = median("photos", who, 0), median("photos", who, 1)
        print("  %-40s %8.2f %10.2f %9.2f %10.2f" % (
            "regdesc --threads 2 --batch" if who == "batch" else who, wall,
            median("photos", "batch", 0) / wall, cpu, median("photos", "batch", 1) / cpu))
    print("  (ratios: --batch's figure over the row's; above 1 is faster or cheaper)")
    print("  (cluster start: %s s)" % ", ".join("%.1f" % c[2] for c in clusters.values()))
    print("%d tiny jobs, per job (the cost of a job beyond its work):" % TINY_JOBS)
    print("  %-40s %8s %9s" % ("", "wall ms", "cpu ms"))
    for who in ["batch"] + list(WAYS):
        print("  %-40s %8.2f %9.2f" % ("regdesc --threads 2 --batch" if who == "batch" else who,
                                       1000 * median("tiny", who, 0) / TINY_JOBS,
                                       1000 * median("tiny", who, 1) / TINY_JOBS))

if __name__ == "__main__":
    main()
