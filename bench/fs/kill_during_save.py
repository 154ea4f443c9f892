#!/usr/bin/env python3
"""Kills a saving process at random moments and checks what each kill left.

    kill_during_save.py <kill_save_driver> [runs] [--jobs N]   (1,000 runs, one job by default)

Each run starts the driver saving a 500 KB template file and a pack member over and over, and
creating a new pack anew between the saves, kills it with SIGKILL after a random 0 to 1,500 ms, then
checks in a new process that both targets are whole, equal to one of the saved versions, never older
than after the run before, that each target has at most one temporary file beside it, and that the
new pack, when the kill left one, opens as an empty pack that takes a member. With --jobs N the runs are shared by N workers, each with
its own folder and its own sequence of runs, so every run is checked exactly as with one job.
Prints one summary, with a progress line every 50 runs; the exit status is 1 on any failure.
"""
import collections
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time


class Tally:
    def __init__(self):
        self.lock = threading.Lock()
        self.done = 0
        self.failures = []
        self.temporaries = {"template": collections.Counter(), "pack": collections.Counter()}
        self.unchanged = 0
        self.largest_pack = 0


def worker(driver, runs, seed, env, tally, started):
    rng = random.Random(seed)
    last = (0, 0)
    with tempfile.TemporaryDirectory(prefix="killsave.") as folder:
        subprocess.run([driver, folder, "init"], check=True, env=env, stdout=subprocess.DEVNULL)
        for run in runs:
            saver = subprocess.Popen([driver, folder, "save", str((run + 1) * 1000000)], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.0, 1.5))
            saver.send_signal(signal.SIGKILL)
            saver.wait()
            out = subprocess.run([driver, folder, "check"], env=env, capture_output=True, text=True).stdout.split()
            with tally.lock:
                tally.done += 1
                if not out or out[0] != "ok":
                    tally.failures.append("run %d: %s" % (run, " ".join(out)))
                else:
                    versions = (int(out[1]), int(out[2]))
                    if versions[0] < last[0] or versions[1] < last[1]:
                        tally.failures.append("run %d: went back from %s to %s" % (run, last, versions))
                    tally.unchanged += versions == last
                    last = versions
                    tally.temporaries["template"][int(out[3])] += 1
                    tally.temporaries["pack"][int(out[4])] += 1
                    tally.largest_pack = max(tally.largest_pack, int(out[5]))
                    if int(out[3]) > 1 or int(out[4]) > 1:
                        tally.failures.append("run %d: %s template and %s pack temporaries" % (run, out[3], out[4]))
                if tally.done % 50 == 0:
                    print("progress: %d runs in %.0f s, failures: %d" % (tally.done, time.time() - started,
                                                                         len(tally.failures)), flush=True)


def main():
    args = sys.argv[1:]
    jobs = 1
    if "--jobs" in args:
        at = args.index("--jobs")
        jobs = max(1, int(args[at + 1]))
        del args[at:at + 2]
    driver = args[0]
    runs = int(args[1]) if len(args) > 1 else 1000
    env = dict(os.environ, HALVOREEN_AUTO_RETRY="1")
    tally = Tally()
    started = time.time()
    # One job keeps the sequence of earlier single-job runs.
    threads = [threading.Thread(target=worker, args=(driver, range(j, runs, jobs), 19 if jobs == 1 else 19 * 1000 + j,
                                                     env, tally, started)) for j in range(jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.time() - started
    print("runs: %d in %.0f s (%d jobs), killed before any save of theirs completed: %d" %
          (tally.done, elapsed, jobs, tally.unchanged))
    for target in ("template", "pack"):
        counts = ", ".join("%d: %d runs" % (k, v) for k, v in sorted(tally.temporaries[target].items()))
        print("%s temporaries left after the kill: %s" % (target, counts))
    print("largest pack file: %d bytes (live member data about 100 KB)" % tally.largest_pack)
    print("failures: %d" % len(tally.failures))
    for f in tally.failures[:20]:
        print("  " + f)
    return 1 if tally.failures or tally.done != runs else 0


if __name__ == "__main__":
    sys.exit(main())
