"""regdesc.batch: one job of a batch list run in Python writes the files and reports the
messages `regdesc --batch` does, also with jobs on several threads at once."""

import subprocess
import threading

import pytest

import regdesc
import regdesc.batch
from conftest import EXAMPLES, tool_path


def tree_bytes(folder):
    """Every file below folder, by its relative name, with its bytes."""
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*")) if p.is_file()}


def run_tool_in(folder, *words):
    """Runs the tool in folder (relative names resolve there); returns the completed process."""
    return subprocess.run([tool_path(), *map(str, words)], cwd=folder, capture_output=True, text=True)


@pytest.fixture(scope="module")
def small_regions(tmp_path_factory):
    """Twenty regions of camera.png, and a region file holding them."""
    regions = regdesc.read_regions(EXAMPLES / "camera.regions")[:20]
    path = tmp_path_factory.mktemp("regions") / "camera20.regions"
    regdesc.write_features(path, regions)
    return path


# Jobs that succeed, with the files each writes.
GOOD_JOBS = [
    ("classic", ["0", "{camera}", "{regions}", "a.txt"], {"a.txt", "a.txt.angle"}),
    ("pipeline", ["--descriptor", "sift", "--factor", "2", "0", "{camera}", "{regions}", "b.txt"],
     {"b.txt", "b.txt.angle"}),
    ("angles_named", ["--angles", "c.ang", "0", "{camera}", "{regions}", "c.txt"], {"c.txt", "c.ang"}),
    ("one_step", ["--detector", "hessian-affine", "--max-regions", "20", "0", "{camera}", "-", "d.txt"],
     {"d.txt", "d.txt.angle"}),
]


def fill(words, small_regions):
    return [w.format(camera=EXAMPLES / "camera.png", regions=small_regions) for w in words]


@pytest.mark.parametrize("name, words, files", GOOD_JOBS, ids=[job[0] for job in GOOD_JOBS])
def test_a_job_writes_the_files_of_the_tools_batch(name, words, files, small_regions, tmp_path,
                                                   monkeypatch):
    words = fill(words, small_regions)
    (tmp_path / "tool").mkdir()
    (tmp_path / "python").mkdir()
    (tmp_path / "tool" / "jobs.txt").write_text(" ".join(words) + "\n")
    run_tool_in(tmp_path / "tool", "--batch", "jobs.txt")
    (tmp_path / "tool" / "jobs.txt").unlink()

    monkeypatch.chdir(tmp_path / "python")
    outcome = regdesc.batch.run_job(words)
    written = tree_bytes(tmp_path / "python")
    assert written == tree_bytes(tmp_path / "tool")
    assert set(written) == files
    assert outcome.ok and outcome.status == 0 and outcome.messages == () and outcome.error is None
    assert set(outcome.files) == files and outcome.files[0] == words[-1]
    header = written[words[-1]].split(b"\n")
    assert outcome.descriptors == int(header[1])
    # Angle mode 0: one line per region, read from the file or detected.
    assert outcome.regions == outcome.descriptors == 20


# Jobs that fail, as lines of a list: the tool's stderr line for each, after "line 1: ".
BAD_JOBS = [
    ("missing_image", "0 missing.png {regions} a.txt", "error: cannot read image missing.png: No such file or directory"),
    ("missing_regions", "0 {camera} none.regions a.txt", "error: cannot open region file none.regions: No such file or directory"),
    ("unwritable", "0 {camera} {regions} no/dir/a.txt", "error: cannot write no/dir/a.txt: No such file or directory"),
    ("unknown_option", "--bogus 0 {camera} {regions} a.txt", "error: unknown option --bogus"),
    ("too_few_words", "0 {camera}", "error: expected ANGLE_MODE IMAGE REGIONS OUTPUT"),
    ("nested_batch", "--batch other.txt", "error: --batch cannot appear in a batch list"),
    ("other_command", "edges {camera} a.txt", "error: a job line describes the regions of an image"),
]


@pytest.mark.parametrize("name, line, message", BAD_JOBS, ids=[job[0] for job in BAD_JOBS])
def test_a_failing_job_reports_the_tools_line_and_writes_nothing(name, line, message, small_regions,
                                                                 tmp_path, monkeypatch):
    line = line.format(camera=EXAMPLES / "camera.png", regions=small_regions)
    (tmp_path / "jobs.txt").write_text("# one job\n" + line + "\n")
    tool = run_tool_in(tmp_path, "--batch", "jobs.txt")
    assert tool.returncode == 1
    assert tool.stderr == "line 2: " + message + "\n"

    monkeypatch.chdir(tmp_path)
    [job] = regdesc.batch.read_jobs("jobs.txt")
    outcome = regdesc.batch.run_job(job)
    assert (outcome.line, outcome.status, outcome.files) == (2, 1, ())
    assert outcome.messages == (message,) and outcome.error == message[len("error: "):]
    assert "\n".join(outcome.report()) + "\n" == tool.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["jobs.txt"]
    assert regdesc.batch.summary([outcome]) == tool.stdout.splitlines()[-1]


def test_region_warnings_come_back_as_warnings(tmp_path, monkeypatch):
    regions = tmp_path / "bad.regions"
    regions.write_text("1\n2\n100 100 0.01 0 0.01\n100 100 0.01 0.01 0.01\n")
    monkeypatch.chdir(tmp_path)
    outcome = regdesc.batch.run_job("0 %s %s out.txt" % (EXAMPLES / "camera.png", regions))
    assert outcome.ok and outcome.regions == 2 and outcome.descriptors == 2
    assert len(outcome.warnings) == 1 and "region 2" in outcome.warnings[0]
    assert outcome.messages == ("warning: " + outcome.warnings[0],)


def test_read_jobs_reads_lists_as_the_tool_does(tmp_path):
    (tmp_path / "jobs.txt").write_text("# survey\r\n\r\n0 a.png\tr.txt o.txt\r\n   \n  #skip 1 2 3\n"
                                       "--descriptor sift 2 b.png r.txt p.txt")
    jobs = regdesc.batch.read_jobs(tmp_path / "jobs.txt")
    assert jobs == [(3, ("0", "a.png", "r.txt", "o.txt")),
                    (6, ("--descriptor", "sift", "2", "b.png", "r.txt", "p.txt"))]
    assert jobs[1].text() == "--descriptor sift 2 b.png r.txt p.txt"
    with pytest.raises(OSError, match="cannot read batch list .*none.txt"):
        regdesc.batch.read_jobs(tmp_path / "none.txt")
    with pytest.raises(TypeError, match="must be str, not int"):
        regdesc.batch.run_job(["0", 1])


def test_jobs_on_threads_at_once_write_what_one_job_writes(small_regions, tmp_path):
    image = str(EXAMPLES / "camera.png")
    reference = regdesc.batch.run_job(["--descriptor", "sift", "2", image, str(small_regions),
                                       str(tmp_path / "reference.txt")])
    assert reference.ok
    outcomes = [None] * 4

    def work(k):
        outcomes[k] = regdesc.batch.run_job(["--descriptor", "sift", "2", image, str(small_regions),
                                             str(tmp_path / ("%d.txt" % k))])

    workers = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    for k, outcome in enumerate(outcomes):
        assert outcome.ok and outcome.descriptors == reference.descriptors
        assert (tmp_path / ("%d.txt" % k)).read_bytes() == (tmp_path / "reference.txt").read_bytes()
        assert (tmp_path / ("%d.txt.angle" % k)).read_bytes() == (tmp_path / "reference.txt.angle").read_bytes()
