#!/usr/bin/env python3
"""Describes a collection of images on a Dask cluster: the jobs of a batch list run as
tasks, and the files written are those ``regdesc --batch`` writes for the same list,
byte for byte (the tasks run the tool's own job code through regdesc.batch.run_jobs).

    dask_describe.py [--workers N] [--threads-per-worker T] [--scheduler ADDRESS]
                     [--jobs-per-task K] LIST
    dask_describe.py [cluster options] --folder FOLDER --out DIR [--angle-mode M]
                     [--descriptor NAME] [--detector NAME]

LIST is a ``regdesc --batch`` list. With --folder, the list is made first and written
as DIR/jobs.txt: one job per image of FOLDER (png, pgm, ppm, jpg, jpeg, tif, tiff), its
regions read from NAME.regions beside the image, or detected with --detector; its
descriptors go to DIR/NAME.desc (and DIR/NAME.desc.angle). ``regdesc --batch
DIR/jobs.txt`` then writes the same files.

Without --scheduler a distributed.LocalCluster of N worker processes (default 2) with T
threads each (default 1) runs the jobs; with it, the cluster at ADDRESS does. A task runs
K consecutive jobs (default: about 8 tasks per worker thread, which keeps the scheduler's
cost per task small beside short jobs; 1 for a task per job). As with
--batch: the messages of every job go to standard error as "line L: " and the message
(a job that fails does not stop the others), standard output shows "\\r job K of N" as
jobs finish and then "S jobs succeeded, F failed", and the exit status is 1 when a job
failed. A task lost with its worker counts as failed jobs, each reported with its line.

Relative names are taken from each worker's current folder. LocalCluster workers start
in the folder this script runs in; on other clusters give absolute names on a file
system every worker sees.
"""

import argparse
import os
import pathlib
import sys

import regdesc.batch
from regdesc.batch import Job, JobOutcome

IMAGE_SUFFIXES = (".png", ".pgm", ".ppm", ".jpg", ".jpeg", ".tif", ".tiff")

# Settings of the LocalCluster: an idle cluster of 2 workers with Dask's own settings
# uses a quarter of a processor (the workers' profiler samples every thread 100 times a
# second; event-loop checks every 20 ms, memory checks every 100 ms), time taken from the
# jobs. Without the profiler and with checks every second or two, about a fifteenth
# (docs/dask.md). Memory limits are then enforced within a second rather than 0.1 s.
LOCAL_WORKER_CONFIG = {
    "distributed.worker.profile.enabled": False,
    "distributed.admin.tick.interval": "1s",
    "distributed.worker.memory.monitor-interval": "1s",
    "distributed.admin.system-monitor.interval": "2s",
    "distributed.scheduler.work-stealing-interval": "1s",
}


def folder_jobs(folder, out_dir, angle_mode=2, descriptor=None, detector=None):
    """One job per image file of folder, in name order, as Job tuples numbered like the
    lines of the list write_jobs() makes of them."""
    options = []
    if descriptor:
        options += ["--descriptor", descriptor]
    if detector:
        options += ["--detector", detector]
    images = sorted(p for p in pathlib.Path(folder).iterdir()
                    if p.suffix.lower() in IMAGE_SUFFIXES and p.is_file())
    jobs = []
    for line, image in enumerate(images, 1):
        regions = "-" if detector else str(image.with_suffix(".regions"))
        output = str(pathlib.Path(out_dir) / (image.stem + ".desc"))
        words = options + [str(angle_mode), str(image), regions, output]
        for word in words:
            if not word or any(c.isspace() for c in word):
                raise ValueError("a batch list cannot hold the name %r (blank or empty)" % word)
        jobs.append(Job(line, tuple(words)))
    return jobs


def write_jobs(jobs, path):
    """Writes the jobs as a batch list, one line each, in their order."""
    with open(path, "w") as out:
        out.write("".join(job.text() + "\n" for job in jobs))


def default_jobs_per_task(jobs, slots, tasks_per_slot=8):
    """Jobs per task that give every worker thread about tasks_per_slot tasks: few
    enough tasks that the scheduler's cost per task stays small beside the jobs, enough
    that threads finishing early find work left."""
    return max(1, len(jobs) // (max(1, slots) * tasks_per_slot))


def describe_on_cluster(client, jobs, jobs_per_task=1, report=sys.stderr, progress=sys.stdout):
    """Runs the jobs on client's cluster, jobs_per_task consecutive jobs per task, and
    returns their outcomes in job order; each job's messages are written to report when
    its task finishes, with its line."""
    from distributed import as_completed

    groups = [jobs[k:k + jobs_per_task] for k in range(0, len(jobs), jobs_per_task)]
    futures = client.map(regdesc.batch.run_jobs, groups, pure=False)
    group_of = {future.key: group for future, group in zip(futures, groups)}
    outcomes = {}
    finished = 0
    for future in as_completed(futures):
        group = group_of[future.key]
        try:
            results = future.result()
        except Exception as lost:  # the worker died or the task could not run
            results = [JobOutcome(job.line, job.words, 1, ("error: task failed: %s" % lost,), (), 0, 0)
                       for job in group]
        for outcome in results:
            for line in outcome.report():
                report.write(line + "\n")
            report.flush()
            finished += 1
            progress.write("\r job %d of %d" % (finished, len(jobs)))
            progress.flush()
        outcomes[future.key] = results
        future.release()
    if jobs:
        progress.write("\n")
    return [outcome for future in futures for outcome in outcomes[future.key]]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("list", nargs="?", help="a regdesc --batch list")
    parser.add_argument("--folder", help="describe the images of this folder instead")
    parser.add_argument("--out", help="with --folder: the folder for the list and descriptors")
    parser.add_argument("--angle-mode", type=int, default=2)
    parser.add_argument("--descriptor", help="with --folder: --descriptor of every job")
    parser.add_argument("--detector", help="with --folder: detect the regions with this detector")
    parser.add_argument("--workers", type=int, default=2, help="LocalCluster worker processes")
    parser.add_argument("--threads-per-worker", type=int, default=1)
    parser.add_argument("--scheduler", help="address of a running scheduler instead of a LocalCluster")
    parser.add_argument("--jobs-per-task", type=int, default=0,
                        help="jobs run by one task (default: about 8 tasks per worker thread)")
    args = parser.parse_args(argv)
    if (args.list is None) == (args.folder is None) or (args.folder and not args.out):
        parser.error("give a LIST, or --folder FOLDER with --out DIR")
    if args.workers < 1 or args.threads_per_worker < 1 or args.jobs_per_task < 0:
        parser.error("--workers and --threads-per-worker must be at least 1, --jobs-per-task at least 0")

    if args.folder:
        os.makedirs(args.out, exist_ok=True)
        jobs = folder_jobs(args.folder, args.out, args.angle_mode, args.descriptor, args.detector)
        write_jobs(jobs, os.path.join(args.out, "jobs.txt"))
    else:
        try:
            jobs = regdesc.batch.read_jobs(args.list)
        except OSError as error:
            sys.stderr.write("error: %s\n" % error)
            return 1

    from distributed import Client, LocalCluster

    if args.scheduler:
        client, cluster = Client(args.scheduler), None
    else:
        # Worker processes, one thread each by default: a job is one thread's work, as
        # in --batch. The scheduler's web page on a free port: the usual 8787 may be
        # taken, which would put a warning among the jobs' messages.
        import dask

        with dask.config.set(LOCAL_WORKER_CONFIG):
            cluster = LocalCluster(n_workers=args.workers, threads_per_worker=args.threads_per_worker,
                                   processes=True, dashboard_address=":0")
        client = Client(cluster)
    try:
        slots = sum(client.nthreads().values())
        outcomes = describe_on_cluster(client, jobs, args.jobs_per_task or default_jobs_per_task(jobs, slots))
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    print(regdesc.batch.summary(outcomes))
    return 0 if all(outcome.ok for outcome in outcomes) else 1


if __name__ == "__main__":
    sys.exit(main())
