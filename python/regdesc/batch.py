"""The describing jobs of ``regdesc --batch`` lists, one job at a time.

A job is the words of one line of a batch list, ``[OPTIONS] ANGLE_MODE IMAGE
REGIONS OUTPUT``. run_job() runs it with the code ``regdesc --batch`` runs each
line with (the same parser, the same describing run, one thread), so it writes
the same files, byte for byte, and reports the same messages. It never raises
for a job that fails: the failure comes back in the outcome, as ``--batch``
reports it and goes on. Jobs and outcomes are small picklable tuples and the
job runs without the GIL, so a scheduler can spread the lines of a list over
threads, processes or machines (see examples/dask_describe.py for Dask):

    >>> import regdesc.batch
    >>> jobs = regdesc.batch.read_jobs("jobs.txt")
    >>> outcomes = [regdesc.batch.run_job(job) for job in jobs]
    >>> print(regdesc.batch.summary(outcomes))
    3 jobs succeeded, 0 failed

Relative names in a job are taken from the current folder of the process that
runs it, as the tool takes them from its own.
"""

from __future__ import annotations

import os
from typing import Iterable, List, NamedTuple, Optional, Sequence, Tuple, Union

from . import _regdesc

__all__ = ["Job", "JobOutcome", "read_jobs", "run_job", "run_jobs", "summary"]


class Job(NamedTuple):
    """One job of a batch list: its line number (from 1; 0 for a job not read from a
    list) and its words."""

    line: int
    words: Tuple[str, ...]

    def text(self) -> str:
        """The job as a line of a batch list."""
        return " ".join(self.words)


class JobOutcome(NamedTuple):
    """What one job did.

    line, words: the job; status: 0 when it succeeded, 1 when it failed (the tool's
    exit status for the job); messages: its error and warning lines, each starting
    "error: " or "warning: " (the lines ``--batch`` prints after "line L: ");
    files: the files it wrote (OUTPUT, then the angle file when there is one; none
    when it failed); regions: the regions it read or detected; descriptors: the
    descriptor lines it wrote.
    """

    line: int
    words: Tuple[str, ...]
    status: int
    messages: Tuple[str, ...]
    files: Tuple[str, ...]
    regions: int
    descriptors: int

    @property
    def ok(self) -> bool:
        return self.status == 0

    @property
    def error(self) -> Optional[str]:
        """The first error line without "error: ", None when the job succeeded."""
        for message in self.messages:
            if message.startswith("error: "):
                return message[len("error: "):]
        return None

    @property
    def warnings(self) -> List[str]:
        """The warning lines without "warning: " (regions that got zeros)."""
        return [m[len("warning: "):] for m in self.messages if m.startswith("warning: ")]

    def report(self) -> List[str]:
        """The lines ``regdesc --batch`` prints on standard error for this job:
        "line L: " and each message."""
        return ["line %d: %s" % (self.line, message) for message in self.messages]


def read_jobs(path: Union[str, "os.PathLike[str]"]) -> List[Job]:
    """read_jobs(path) -> list of Job

    The jobs of a batch list, in file order, as ``regdesc --batch`` reads them:
    each line split at white space, blank lines and lines whose first word starts
    with '#' left out. Raises OSError "cannot read batch list PATH".
    """
    return [Job(line, tuple(words)) for line, words in _regdesc.batch_jobs(os.fspath(path))]


def _job_of(job: Union[Job, str, Sequence[str]]) -> Job:
    if isinstance(job, Job):
        return job
    if isinstance(job, str):
        return Job(0, tuple(job.split()))
    words = tuple(job)
    for word in words:
        if not isinstance(word, str):
            raise TypeError("a job's words must be str, not " + type(word).__name__)
    return Job(0, words)


def run_job(job: Union[Job, str, Sequence[str]], program_name: str = "regdesc") -> JobOutcome:
    """run_job(job, program_name="regdesc") -> JobOutcome

    Runs one describing job exactly as ``regdesc --batch`` runs a line of its list,
    on the calling thread, without the GIL, and returns its outcome; a job that fails
    (an unreadable image or region file, an unwritable output, words that are not a
    describing run) gives status 1 and its error line, and writes no file.
    job: a Job of read_jobs(), the text of a list line, or its words.
    program_name: the name messages give the tool.
    """
    job = _job_of(job)
    status, messages, files, regions, descriptors = _regdesc.run_batch_job(list(job.words),
                                                                          program_name)
    return JobOutcome(job.line, job.words, status, messages, files, regions, descriptors)


def run_jobs(jobs: Iterable[Union[Job, str, Sequence[str]]],
             program_name: str = "regdesc") -> List[JobOutcome]:
    """run_jobs(jobs, program_name="regdesc") -> list of JobOutcome

    run_job() of each job in turn, their outcomes in the same order: one task for
    several jobs, where a scheduler's cost per task matters beside short jobs.
    """
    return [run_job(job, program_name) for job in jobs]


def summary(outcomes: Iterable[JobOutcome]) -> str:
    """The last line ``regdesc --batch`` prints: "S jobs succeeded, F failed"."""
    statuses = [outcome.status for outcome in outcomes]
    failed = sum(1 for status in statuses if status != 0)
    return "%d jobs succeeded, %d failed" % (len(statuses) - failed, failed)
