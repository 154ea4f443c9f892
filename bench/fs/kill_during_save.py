#!/usr/bin/env python3
"""Kills a saving process at random moments and checks what each kill left.

    kill_during_save.py <kill_save_driver> [runs]   (1,000 runs by default)

Each run starts the driver saving a 500 KB template file and a pack member over and over, kills it
with SIGKILL after a random 0 to 1,500 ms, then checks in a new process that both targets are whole,
equal to one of the saved versions, never older than after the run before, and that each target
has at most one temporary file beside it. Prints one summary; the exit status is 1 on any failure.
"""
import collections
import os
import random
import signal
import subprocess
import sys
import tempfile
import time


def main():
    driver = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    rng = random.Random(19)
    env = dict(os.environ, HALVOREEN_AUTO_RETRY="1")
    failures = []
    temporaries = {"template": collections.Counter(), "pack": collections.Counter()}
    last = (0, 0)
    unchanged = 0
    largest_pack = 0
    with tempfile.TemporaryDirectory(prefix="killsave.") as folder:
        subprocess.run([driver, folder, "init"], check=True, env=env, stdout=subprocess.DEVNULL)
        started = time.time()
        for run in range(runs):
            saver = subprocess.Popen([driver, folder, "save", str((run + 1) * 1000000)], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.0, 1.5))
            saver.send_signal(signal.SIGKILL)
            saver.wait()
            out = subprocess.run([driver, folder, "check"], env=env, capture_output=True, text=True).stdout.split()
            if not out or out[0] != "ok":
                failures.append("run %d: %s" % (run, " ".join(out)))
                continue
            versions = (int(out[1]), int(out[2]))
            if versions[0] < last[0] or versions[1] < last[1]:
                failures.append("run %d: went back from %s to %s" % (run, last, versions))
            unchanged += versions == last
            last = versions
            temporaries["template"][int(out[3])] += 1
            temporaries["pack"][int(out[4])] += 1
            largest_pack = max(largest_pack, int(out[5]))
            if int(out[3]) > 1 or int(out[4]) > 1:
                failures.append("run %d: %s template and %s pack temporaries" % (run, out[3], out[4]))
        elapsed = time.time() - started
    print("runs: %d in %.0f s, killed before any save of theirs completed: %d" % (runs, elapsed, unchanged))
    for target in ("template", "pack"):
        counts = ", ".join("%d: %d runs" % (k, v) for k, v in sorted(temporaries[target].items()))
        print("%s temporaries left after the kill: %s" % (target, counts))
    print("largest pack file: %d bytes (live member data about 100 KB)" % largest_pack)
    print("failures: %d" % len(failures))
    for f in failures[:20]:
        print("  " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
