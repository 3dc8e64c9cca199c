#!/usr/bin/env python3
"""Hashes files side by side in chunks and tells kyprogress how far each one got.

    examples/progress-py/hash_files.py FILE... | kyprogress --bytes

One part for each file; the digests arrive as log lines ("sha256  NAME"), as sha256sum
prints them. The progress goes to standard output as the kyprogress line protocol; only the
standard library is used.
"""

import concurrent.futures
import hashlib
import os
import sys
import threading

CHUNK = 1 << 20


class Progress:
    """Writes protocol lines from any thread, each whole, and stops quietly when the viewer
    has gone (a closed pipe)."""

    def __init__(self, out):
        self._out = out
        self._lock = threading.Lock()
        self.gone = False

    def line(self, *words):
        # A line end inside a word (a file name) would start a line of its own.
        text = " ".join(str(w) for w in words).replace("\n", "?").replace("\r", "?")
        with self._lock:
            if self.gone:
                return
            try:
                self._out.write(text + "\n")
                self._out.flush()
            except BrokenPipeError:
                self.gone = True


def hash_file(progress, index, path):
    digest = hashlib.sha256()
    done = 0
    try:
        with open(path, "rb") as f:
            while not progress.gone:
                block = f.read(CHUNK)
                if not block:
                    break
                digest.update(block)
                done += len(block)
                progress.line("set", index, done)
    except OSError as e:
        progress.line("status", index, "failed", e.strerror or str(e))
        return False
    progress.line("status", index, "success")
    progress.line("log", digest.hexdigest(), "", path)
    return True


def main(argv):
    if len(argv) < 2:
        print("usage: hash_files.py FILE...", file=sys.stderr)
        return 2
    paths = argv[1:]
    progress = Progress(sys.stdout)
    progress.line("title", "Hashing", len(paths), "files")
    offset = 0
    for path in paths:
        try:
            size = os.path.getsize(path)
        except OSError:
            size = 0
        progress.line("part", offset, size)
        offset += size
    workers = min(4, len(paths))
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        results = list(pool.map(lambda job: hash_file(progress, *job), enumerate(paths)))
    progress.line("done")
    if progress.gone:
        # Nothing more may reach the closed pipe, not even Python's own flush at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
