"""Reference counts and memory stay flat over many calls; the GIL is released while
describing."""

import gc
import sys
import threading
import time
import tracemalloc

import numpy as np
import pytest

import regdesc

CALLS = 1000


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * 4096


@pytest.fixture(scope="module")
def small_case(astronaut, astronaut_regions):
    image = np.ascontiguousarray(astronaut[:128, :128])
    inside = (astronaut_regions[:, 0] < 120) & (astronaut_regions[:, 1] < 120)
    return image, astronaut_regions[inside][:20]


@pytest.mark.parametrize("call", [
    lambda image, regions: regdesc.describe(image, regions, descriptor="classic", threads=1),
    lambda image, regions: regdesc.describe(image.astype(np.float32)[:, :, 0], regions,
                                            descriptor="moments", threads=1),
    lambda image, regions: regdesc.describe(image, regions, descriptor="color-hist", threads=1),
    lambda image, regions: regdesc.edges(image[:48, :48]),
    lambda image, regions: regdesc.detect(image[:64, :64], threads=1).regions,
    lambda image, regions: regdesc.detect(image[:64, :64].astype(np.float32), detector="mser").regions,
    lambda image, regions: regdesc.match(image[:40, :, 0], image[40:90, :, 1], ratio=0.9, threads=1),
    lambda image, regions: regdesc.evaluate(regions, image, regions, image, np.eye(3),
                                            image[:20, :8, 0], image[20:40, :8, 0], threads=1).correspondences,
    lambda image, regions: [regdesc.draw_regions(image[:32, :32], regions)],
])
def test_many_calls_keep_references_and_memory(call, small_case):
    image, regions = small_case
    assert len(call(image, regions)[0]) > 0
    counts = sys.getrefcount(image), sys.getrefcount(regions)
    for _ in range(50):  # warm-up: caches, allocator pools
        call(image, regions)
    gc.collect()
    rss = resident_bytes()
    tracemalloc.start()
    before = tracemalloc.take_snapshot()
    for _ in range(CALLS):
        result = call(image, regions)
    del result
    gc.collect()
    grown = sum(stat.size_diff for stat in tracemalloc.take_snapshot().compare_to(before, "filename"))
    tracemalloc.stop()
    assert (sys.getrefcount(image), sys.getrefcount(regions)) == counts
    assert grown < 64 * 1024  # Python objects left over: none beyond tracemalloc's own
    assert resident_bytes() - rss < 4 * 1024 * 1024


def test_many_failing_calls_keep_references(small_case):
    image, regions = small_case
    bad = image.astype(np.float64)
    counts = sys.getrefcount(image), sys.getrefcount(regions), sys.getrefcount(bad)
    rss = resident_bytes()
    for _ in range(CALLS):
        with pytest.raises(ValueError):
            regdesc.describe(image, regions, descriptor="nope")
        with pytest.raises(TypeError):
            regdesc.describe(bad, regions)
        with pytest.raises(TypeError):
            regdesc.describe(image.astype(np.float32), regions, descriptor="clbp")
    gc.collect()
    assert (sys.getrefcount(image), sys.getrefcount(regions), sys.getrefcount(bad)) == counts
    assert resident_bytes() - rss < 4 * 1024 * 1024


def test_describing_lets_other_threads_run(astronaut, astronaut_regions):
    # While the worker is inside describe(), this thread keeps counting; with the GIL
    # held for the whole call no count could fall between the worker's two stamps.
    stamps = {}

    def work():
        stamps["start"] = time.perf_counter()
        regdesc.describe(astronaut, astronaut_regions, descriptor="sift", threads=1)
        stamps["end"] = time.perf_counter()

    ticks = []
    worker = threading.Thread(target=work)
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    inside = [t for t in ticks if stamps["start"] < t < stamps["end"]]
    assert len(inside) > 100


@pytest.mark.parametrize("call", [
    lambda image, regions: regdesc.detect(image, upsample=True, threads=1),
    lambda image, regions: regdesc.match(np.tile(image[:, :, 0], (4, 1)), image[:, :, 1], threads=1),
    lambda image, regions: regdesc.evaluate(regions, image, regions, image, np.eye(3), threads=1),
])
def test_detecting_matching_and_evaluating_let_other_threads_run(call, astronaut, astronaut_regions):
    stamps = {}

    def work():
        stamps["start"] = time.perf_counter()
        call(astronaut, astronaut_regions)
        stamps["end"] = time.perf_counter()

    ticks = []
    worker = threading.Thread(target=work)
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    inside = [t for t in ticks if stamps["start"] < t < stamps["end"]]
    assert len(inside) > 100


def test_threads_describing_at_once_agree(astronaut, astronaut_regions):
    reference = regdesc.describe(astronaut, astronaut_regions[:300], descriptor="sift", threads=1)
    results = [None] * 4

    def work(k):
        results[k] = regdesc.describe(astronaut, astronaut_regions[:300], descriptor="sift", threads=1)

    workers = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    for result in results:
        assert np.array_equal(result.descriptors, reference.descriptors)
