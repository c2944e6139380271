"""examples/dask_describe.py on a LocalCluster of two worker processes writes the files
`regdesc --batch` writes for the same list, byte for byte, and reports a broken image by
its line and name without stopping the other jobs."""

import shutil
import subprocess
import sys

import pytest

from conftest import EXAMPLES, SOURCE_DIR, tool_path

pytest.importorskip("distributed")

RECIPE = SOURCE_DIR / "examples" / "dask_describe.py"
PHOTOS = ["camera", "chelsea", "brick"]


def tree_bytes(folder, leave_out=("jobs.txt",)):
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*"))
            if p.is_file() and p.name not in leave_out}


def job_lines(stderr):
    """The "line L: ..." lines of a run's standard error, as a set (jobs finish in any
    order; the cluster may add log lines of its own)."""
    return {line for line in stderr.splitlines() if line.startswith("line ")}


def run_recipe(folder, *words):
    return subprocess.run([sys.executable, str(RECIPE), "--workers", "2", *map(str, words)], cwd=folder,
                          capture_output=True, text=True, timeout=120)


def run_batch(folder, jobs):
    return subprocess.run([tool_path(), "--threads", "2", "--batch", str(jobs)], cwd=folder,
                          capture_output=True, text=True)


@pytest.fixture
def images(tmp_path):
    """The photographs with their region files, and broken.png: the first 3000 bytes of
    camera.png, with a region file."""
    folder = tmp_path / "images"
    folder.mkdir()
    for name in PHOTOS:
        shutil.copy(EXAMPLES / (name + ".png"), folder)
        shutil.copy(EXAMPLES / (name + ".regions"), folder)
    (folder / "broken.png").write_bytes((EXAMPLES / "camera.png").read_bytes()[:3000])
    shutil.copy(EXAMPLES / "camera.regions", folder / "broken.regions")
    return folder


def test_a_list_on_the_cluster_writes_the_files_of_batch(images, tmp_path):
    lines = ["# relative names: each run writes into its own folder",
             "2 ../images/camera.png ../images/camera.regions camera.sift",
             "--descriptor sift 1 ../images/chelsea.png ../images/chelsea.regions chelsea.sift",
             "0 ../images/missing.png ../images/brick.regions missing.sift",
             "",
             "--descriptor esift --angles brick.angles 2 ../images/brick.png ../images/brick.regions out/brick.esift",
             "2 ../images/broken.png ../images/broken.regions broken.sift"]
    runs = {}
    for who in ("batch", "dask"):
        folder = tmp_path / who
        (folder / "out").mkdir(parents=True)
        (folder / "jobs.txt").write_text("\n".join(lines) + "\n")
        runs[who] = run_batch(folder, "jobs.txt") if who == "batch" else run_recipe(folder, "jobs.txt")
    batch, dask = runs["batch"], runs["dask"]
    assert batch.returncode == dask.returncode == 1, dask.stderr
    assert tree_bytes(tmp_path / "dask") == tree_bytes(tmp_path / "batch")
    assert set(tree_bytes(tmp_path / "batch")) == {
        "camera.sift", "camera.sift.angle", "chelsea.sift", "chelsea.sift.angle", "brick.angles",
        "out/brick.esift"}
    reported = sorted(job_lines(dask.stderr))
    assert reported == sorted(job_lines(batch.stderr))
    assert len(reported) == 2
    assert reported[0] == "line 4: error: cannot read image ../images/missing.png: No such file or directory"
    assert reported[1].startswith("line 7: error: cannot read image ../images/broken.png")
    # The progress "\r job K of N" for each job, then the counts.
    assert dask.stdout == batch.stdout
    assert batch.stdout.splitlines()[-1] == "3 jobs succeeded, 2 failed"


def test_a_folder_on_the_cluster_writes_the_files_of_batch_on_its_list(images, tmp_path):
    out = tmp_path / "out"
    # Three jobs per task: the broken image's task also holds two good ones.
    dask = run_recipe(tmp_path, "--jobs-per-task", "3", "--folder", images, "--out", out, "--angle-mode", "1")
    assert dask.returncode == 1, dask.stderr
    jobs = (out / "jobs.txt").read_text().splitlines()
    names = sorted(["broken"] + PHOTOS)
    assert jobs == ["1 %s %s %s" % (images / (name + ".png"), images / (name + ".regions"), out / (name + ".desc"))
                    for name in names]
    written = tree_bytes(out)
    assert set(written) == {name + suffix for name in PHOTOS for suffix in (".desc", ".desc.angle")}
    [reported] = job_lines(dask.stderr)
    assert reported.startswith("line %d: error: cannot read image %s" % (names.index("broken") + 1,
                                                                        images / "broken.png"))

    for name in written:
        (out / name).unlink()
    batch = run_batch(tmp_path, out / "jobs.txt")
    assert batch.returncode == 1
    assert job_lines(batch.stderr) == {reported}
    assert tree_bytes(out) == written


def test_bad_invocations_say_why(tmp_path):
    missing = run_recipe(tmp_path, "none.txt")
    assert missing.returncode == 1
    assert missing.stderr == "error: cannot read batch list none.txt\n"
    neither = run_recipe(tmp_path)
    assert neither.returncode == 2 and "give a LIST, or --folder FOLDER with --out DIR" in neither.stderr
