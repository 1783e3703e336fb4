#!/usr/bin/python3
"""The end-to-end benchmark: the client against a bare engine of the same WebKitGTK.

    run.py --client-build BUILD --port PORT [--rounds 5] [--calls 2000] [--flight 64]
           [--idle-seconds 10]

BUILD is a tree made by tests/e2e/build.cmake for the local game host on PORT, with the
target bench_e2e_programs: the client, the bare engine (bench/baseline) and the preload that
times main() and the first page load of either (bench/timing). On a private desktop (as the
end-to-end tests make one) and against the local game host, each round runs both programs,
in turn and in alternating order, twice: once on the bench page, for start-up, memory and
the bridge, and once on a maximised game server page left idle. Every figure is given as
the client's value over the bare engine's of the same round, with the minimum, median and
maximum over the rounds, and the medians of both. Logs go to BUILD/bench-artifacts/.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness.desktop import Desktop  # noqa: E402
from harness.game_host import GameHost  # noqa: E402
from harness.processes import wait_until  # noqa: E402
from harness.programs import LOGIN_PATH  # noqa: E402
from harness.x11 import Window  # noqa: E402

# Time the programs get to settle after the onload before their memory is read.
MEMORY_DELAY = 3.0
# Time for the first paint at the maximised size before the idle CPU is counted.
IDLE_SETTLE = 2.0
IDLE_PAGE = "/qvrn/game.php?is_client=1&domain=s12&bench=1"

# (key, label, unit); the order of the table.
FIGURES = [
    ("onload", "exec -> first page onload", "ms"),
    ("rss", "tree RSS 3 s after onload", "MiB"),
    ("pss", "tree PSS 3 s after onload", "MiB"),
    ("load_start", "main() -> first page load start", "ms"),
    ("call_fetch", "bridge round trip, fetch (sequential)", "ms"),
    ("call_posted", "bridge round trip, posted (sequential)", "ms"),
    ("throughput_fetch", "throughput in flight, fetch [higher: faster]", "calls/s"),
    ("throughput_posted", "throughput in flight, posted [higher: faster]", "calls/s"),
    ("idle_cpu", "CPU idle on a maximised game page", "ms"),
]


class Programs:
    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.client = os.path.join(self.build, "client", "quorvane")
        self.baseline = os.path.join(self.build, "bench_baseline")
        self.timing = os.path.join(self.build, "libbench_timing.so")
        self.certificate = os.path.join(self.build, "certificate", "localhost.pem")
        self.key = os.path.join(self.build, "certificate", "localhost-key.pem")
        for path in (self.client, self.baseline, self.timing, self.certificate):
            if not os.path.exists(path):
                sys.exit(f"bench: {path} is missing; build the target bench_e2e_programs")

    def argv(self, name, host, maximized):
        if name == "client":
            return [self.client]
        # The client always starts on the login page, so the bare engine does too.
        argv = [self.baseline, host.url(LOGIN_PATH), self.certificate]
        return argv + (["--maximized"] if maximized else [])


# ----- the process tree of a program --------------------------------------------------------

def tree(leader):
    """The processes of the program's session: it and the engine's helper processes."""
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                fields = stat.read().rpartition(")")[2].split()
        except OSError:
            continue
        if int(fields[3]) == leader:  # the session id
            pids.append(int(name))
    return pids


def tree_memory(leader):
    """(RSS, PSS) of the whole tree, in MiB."""
    totals = {"Rss:": 0, "Pss:": 0}
    for pid in tree(leader):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    name, _, rest = line.partition(" ")
                    if name in totals:
                        totals[name] += int(rest.split()[0])
        except OSError:
            continue
    return totals["Rss:"] / 1024, totals["Pss:"] / 1024


def tree_cpu(leader):
    """Nanoseconds on a CPU so far, by thread of the tree."""
    times = {}
    for pid in tree(leader):
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for task in tasks:
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
                    times[(pid, task)] = int(schedstat.read().split()[0])
            except OSError:
                continue
    return times


# ----- one run of one program ---------------------------------------------------------------

class Bench:
    def __init__(self, desktop, host, programs, arguments, log_dir):
        self.desktop = desktop
        self.host = host
        self.programs = programs
        self.arguments = arguments
        self.log_dir = log_dir

    def start(self, name, path, maximized=False):
        """Starts the program with the login page forwarded to `path`; gives the process,
        the wall-clock time of its start, the host mark from before it and its timing file."""
        self.host.forward_login(path)
        timing = tempfile.NamedTemporaryFile(dir=self.log_dir, prefix=f"{name}-", suffix=".timing",
                                             delete=False).name
        env = {"LD_PRELOAD": self.programs.timing, "QUORVANE_BENCH_TIMING": timing}
        mark = self.host.mark()
        started = time.time()
        process = self.desktop.spawn(name, self.programs.argv(name, self.host, maximized),
                                     env_extra=env)
        return process, started, mark, timing

    def report(self, figure, mark, timeout):
        def find():
            for fields in self.host.reports(mark):
                if fields.get("page") != "bench":
                    continue
                if fields.get("figure") == "failed":
                    raise AssertionError(f"the bench page failed: {fields.get('value')}")
                if fields.get("figure") == figure:
                    return fields["value"]
            return None
        return float(wait_until(find, timeout, f"the bench page reports {figure}"))

    def bench_page(self, name):
        """Start-up, memory and bridge figures of one start on the bench page."""
        a = self.arguments
        wait_ms = int((MEMORY_DELAY + 1) * 1000)
        path = (f"/qvrn/bench.php?transport=fetch&calls={a.calls}&flight={a.flight}"
                f"&wait={wait_ms}")
        process, started, mark, timing = self.start(name, path)
        try:
            onload = self.report("onload", mark, 60)
            time.sleep(max(0.0, onload / 1000 + MEMORY_DELAY - time.time()))
            rss, pss = tree_memory(process.pid)
            # A slow call takes a few milliseconds; allow far more.
            timeout = 60 + a.calls * 0.05
            figures = {key: self.report(key, mark, timeout)
                       for key in ("call_fetch", "throughput_fetch", "call_posted",
                                   "throughput_posted")}
            self.report("done", mark, timeout)
        finally:
            process.stop()
        times = read_timing(timing)
        figures.update(onload=onload - started * 1000, rss=rss, pss=pss,
                       load_start=(times["load"] - times["main"]) / 1e6)
        return figures

    def idle_page(self, name):
        """CPU time of the tree over the idle seconds on a game server page in a maximised
        window (the client maximises it on the page, the bare engine starts so), counted
        from when the page has loaded and painted at that size."""
        process, _, mark, _ = self.start(name, IDLE_PAGE, maximized=True)
        try:
            self.report("onload", mark, 60)
            window = Window.of_process(self.desktop, process.pid)
            wait_until(window.maximized, 30, f"the {name} window is maximised on the game page")
            time.sleep(IDLE_SETTLE)
            before = tree_cpu(process.pid)
            time.sleep(self.arguments.idle_seconds)
            after = tree_cpu(process.pid)
        finally:
            process.stop()
        return {"idle_cpu": sum(ns - before.get(task, 0) for task, ns in after.items()) / 1e6}

    def run(self, name):
        figures = self.bench_page(name)
        figures.update(self.idle_page(name))
        return figures


def read_timing(path):
    times = {}
    with open(path) as lines:
        for line in lines:
            what, _, value = line.partition(" ")
            times.setdefault(what, int(value))
    if "main" not in times or "load" not in times:
        raise AssertionError(f"the timing preload wrote no main and load times to {path}")
    return times


# ----- the table ------------------------------------------------------------------------------

def ratio(client, bare):
    if bare == 0:
        return 1.0 if client == 0 else float("inf")
    return client / bare


def table(rounds):
    lines = [f"{len(rounds)} rounds; client / bare engine of the same round",
             f"{'figure':48} {'min':>6} {'median':>6} {'max':>6}   {'bare':>9} {'client':>9}"]
    for key, label, unit in FIGURES:
        ratios = [ratio(r["client"][key], r["bare"][key]) for r in rounds]
        bare = statistics.median(r["bare"][key] for r in rounds)
        client = statistics.median(r["client"][key] for r in rounds)
        lines.append(f"{label:48} {min(ratios):6.2f} {statistics.median(ratios):6.2f} "
                     f"{max(ratios):6.2f}   {bare:9.3f} {client:9.3f} {unit}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client-build", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--flight", type=int, default=64)
    parser.add_argument("--idle-seconds", type=float, default=10)
    arguments = parser.parse_args()
    if arguments.rounds < 1 or arguments.calls < 1 or arguments.flight < 1:
        parser.error("rounds, calls and flight must be at least 1")

    programs = Programs(arguments.client_build)
    log_dir = os.path.join(programs.build, "bench-artifacts")
    os.makedirs(log_dir, exist_ok=True)
    rounds = []
    with Desktop(log_dir) as desktop:
        host = GameHost(desktop, arguments.port, programs.certificate, programs.key)
        bench = Bench(desktop, host, programs, arguments, log_dir)
        # A first start of each, untimed: profiles made, files in the page cache.
        for name in ("bare", "client"):
            process, _, mark, _ = bench.start(name, IDLE_PAGE)
            bench.report("onload", mark, 60)
            process.stop()
        for number in range(arguments.rounds):
            order = ("bare", "client") if number % 2 == 0 else ("client", "bare")
            rounds.append({name: bench.run(name) for name in order})
            print(f"round {number + 1} of {arguments.rounds} done", flush=True)
    print(f"bridge: {arguments.calls} calls, {arguments.flight} in flight; "
          f"CPU counted for {arguments.idle_seconds:g} s")
    print(table(rounds))
    return 0


if __name__ == "__main__":
    sys.exit(main())
