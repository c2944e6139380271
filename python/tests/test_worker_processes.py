"""What running on a scheduler's workers needs: every result type survives pickling;
the module computes in forked and spawned processes what it computes in the parent;
jobs and file readers and writers let other threads run (the GIL released)."""

import multiprocessing
import pickle
import threading
import time

import numpy as np
import pytest

import regdesc
import regdesc.batch
from conftest import EXAMPLES


@pytest.fixture(scope="module")
def small_regions(tmp_path_factory):
    """Twenty regions of camera.png, and a region file holding them."""
    regions = regdesc.read_regions(EXAMPLES / "camera.regions")[:20]
    path = tmp_path_factory.mktemp("regions") / "camera20.regions"
    regdesc.write_features(path, regions)
    return path


def results_of_every_kind(astronaut, astronaut_regions, tmp_path):
    """One value of every result type the package returns."""
    image = np.ascontiguousarray(astronaut[:96, :96])
    regions = astronaut_regions[(astronaut_regions[:, 0] < 90) & (astronaut_regions[:, 1] < 90)][:10]
    described = regdesc.describe(image, regions, descriptor="sift", threads=1)
    regdesc.write_features(tmp_path / "f.txt", regions, described.descriptors[:len(regions)])
    return {
        "DescriptorInfo": regdesc.descriptors()[0],
        "Described": described,
        "Detected": regdesc.detect(image, threads=1),
        "Edges": regdesc.edges(image),
        "Segments": regdesc.segments(image),
        "Features": regdesc.read_features(tmp_path / "f.txt"),
        "Matches": regdesc.match(described.descriptors, described.descriptors[::-1], threads=1),
        "Evaluation": regdesc.evaluate(regions, image, regions, image, np.eye(3),
                                       described.descriptors[:len(regions)],
                                       described.descriptors[:len(regions)], threads=1),
        "Job": regdesc.batch.Job(3, ("0", "a.png", "r.txt", "o.txt")),
        "JobOutcome": regdesc.batch.run_job("0 missing.png r.txt o.txt"),
    }


def same(a, b):
    """Deep equality of results: arrays by dtype, shape and values (NaN equal to NaN)."""
    if isinstance(a, np.ndarray):
        return isinstance(b, np.ndarray) and a.dtype == b.dtype and a.shape == b.shape and \
            np.array_equal(a, b, equal_nan=a.dtype.kind == "f")
    if isinstance(a, tuple):
        return type(a) is type(b) and len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, list):
        return isinstance(b, list) and len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict):
        return isinstance(b, dict) and a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    return type(a) is type(b) and a == b


def test_every_result_survives_pickling(astronaut, astronaut_regions, tmp_path):
    for name, value in results_of_every_kind(astronaut, astronaut_regions, tmp_path).items():
        assert type(value).__name__ == name
        for protocol in (2, pickle.HIGHEST_PROTOCOL):
            copy = pickle.loads(pickle.dumps(value, protocol=protocol))
            assert same(copy, value), name
    evaluation = results_of_every_kind(astronaut, astronaut_regions, tmp_path)["Evaluation"]
    assert pickle.loads(pickle.dumps(evaluation)).areas == evaluation.areas


def describe_in_child(arguments):
    image, regions = arguments
    return regdesc.describe(image, regions, descriptor="sift", threads=2)


def job_in_child(words):
    return regdesc.batch.run_job(words)


@pytest.mark.parametrize("method", ["fork", "spawn"])
def test_child_processes_compute_what_the_parent_does(method, astronaut, astronaut_regions, small_regions,
                                                      tmp_path):
    # The parent has run threads (describe with threads=2) before the children start, so
    # a fork copies whatever that left behind; each child then runs threads itself.
    regions = astronaut_regions[:200]
    parent = regdesc.describe(astronaut, regions, descriptor="sift", threads=2)
    words = [["--descriptor", "sift", "2", str(EXAMPLES / "camera.png"), str(small_regions),
              str(tmp_path / ("%d.txt" % k))] for k in range(3)]
    assert regdesc.batch.run_job(words[0]).ok
    context = multiprocessing.get_context(method)
    with context.Pool(2) as pool:
        children = pool.map(describe_in_child, [(astronaut, regions)] * 2)
        outcomes = pool.map(job_in_child, words[1:])
    for child in children:
        assert same(child, parent)
    assert [outcome.status for outcome in outcomes] == [0, 0]
    for k in (1, 2):
        assert (tmp_path / ("%d.txt" % k)).read_bytes() == (tmp_path / "0.txt").read_bytes()


def stamps_inside(call):
    """How many times this thread counted while call() ran on another thread."""
    stamps = {}

    def work():
        stamps["start"] = time.perf_counter()
        call()
        stamps["end"] = time.perf_counter()

    ticks = []
    worker = threading.Thread(target=work)
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    return len([t for t in ticks if stamps["start"] < t < stamps["end"]])


def test_jobs_and_file_readers_let_other_threads_run(astronaut_regions, tmp_path):
    # A feature file big enough that reading it takes a while: 10,000 records of 128 values.
    rows = np.tile(astronaut_regions[:100], (100, 1))
    values = np.arange(len(rows) * 128, dtype=np.float32).reshape(len(rows), 128) % 251
    params = np.zeros((len(rows), regdesc.parameter_slots), np.float32)
    calls = {
        "run_job": lambda: regdesc.batch.run_job(
            ["2", str(EXAMPLES / "astronaut.png"), str(EXAMPLES / "astronaut.regions"), str(tmp_path / "o.txt")]),
        "write_features": lambda: regdesc.write_features(tmp_path / "f.txt", rows, values),
        "read_features": lambda: regdesc.read_features(tmp_path / "f.txt"),
        "read_regions": lambda: regdesc.read_regions(tmp_path / "f.txt"),
        "write_binary": lambda: regdesc.write_binary(tmp_path / "f.bin", params, values),
        "read_binary": lambda: regdesc.read_binary(tmp_path / "f.bin"),
    }
    for name, call in calls.items():  # in this order: the readers read what the writers wrote
        assert stamps_inside(call) > 100, name
