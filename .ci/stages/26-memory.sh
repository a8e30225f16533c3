#!/usr/bin/env bash
# Peak resident memory of the engine after searches with the table that INFO max_memory asked
# for (not the start-up one) must stay below that max_memory: 64 MiB, 128 MiB and 350 MiB (the
# Gomocup limit). Then with helper threads under the 350 MB limit: THREAD_NUM 64 before
# MAX_MEMORY and five searches; MAX_MEMORY first and thread counts alternating between 64 and 1
# or 2 with a search after each. Peak and current resident size must stay below the limit at
# every step. Uses the engine that 'make test' built. Linux only (/proc).
set -euo pipefail
cd "$(dirname "$0")/../.."
engine=${KORVEL_ENGINE:-build/release/pbrain-korvel}
[ -x "$engine" ] || { echo "memory: $engine not built (run make test first)"; exit 1; }

timeout 200 python3 - "$engine" <<'PY'
import os, select, subprocess, sys, tempfile, time

MIB = 1 << 20
engine = os.path.abspath(sys.argv[1])

def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"{field} missing")

def read_answer(proc, deadline):
    # The next move answer; MESSAGE and other lines are skipped.
    buffer = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([proc.stdout], [], [], 0.1)
        if not ready:
            continue
        chunk = os.read(proc.stdout.fileno(), 4096)
        if not chunk:
            raise RuntimeError("engine closed its output")
        buffer += chunk
        for line in buffer.decode(errors="replace").splitlines():
            parts = line.strip().split(",")
            if len(parts) == 2 and all(p.isdigit() for p in parts):
                return line.strip()
    raise RuntimeError("no answer in time")

def measure(max_memory):
    table_bytes = 1
    while table_bytes < max_memory:
        table_bytes *= 2
    table_bytes //= 2  # the table takes half of the next power of two of the budget
    with tempfile.TemporaryDirectory() as workdir:
        proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=workdir)
        send = lambda text: (proc.stdin.write((text + "\n").encode()), proc.stdin.flush())
        try:
            send("START 15")
            send(f"INFO max_memory {max_memory}")
            send("INFO timeout_turn 1500")
            send("INFO time_left 100000")
            # A new table that fits beside the old one is committed in the background and taken
            # over by the first search that starts after it is in: wait until it is resident. One
            # that does not (64 MiB) replaces the old one at once and the searches bring it in.
            # The commit runs at the lowest priority, so on a busy machine it may take a while.
            deadline = time.monotonic() + 30
            while status_kib(proc.pid, "VmRSS") * 1024 < table_bytes and time.monotonic() < deadline:
                time.sleep(0.05)
            send("TURN 7,7")
            first = read_answer(proc, time.monotonic() + 20)
            y, x = (int(v) for v in first.split(","))
            reply = f"{y + 1},{x}" if y + 1 != 7 or x != 7 else f"{y - 1},{x}"
            send(f"TURN {reply}")
            read_answer(proc, time.monotonic() + 20)
            peak = status_kib(proc.pid, "VmHWM") * 1024
            resident = status_kib(proc.pid, "VmRSS") * 1024
        finally:
            try:
                send("END")
            except OSError:
                pass
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
    return table_bytes, resident, peak

class Engine:
    def __init__(self, workdir):
        self.proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=workdir)
        self.taken = set()
        self.send("START 15")
        self.send("INFO timeout_turn 300")
        self.send("INFO time_left 1000000")

    def send(self, text):
        self.proc.stdin.write((text + "\n").encode())
        self.proc.stdin.flush()

    def settle(self):
        # The commands before it are done once ABOUT is answered.
        self.send("ABOUT")
        deadline = time.monotonic() + 30
        buffer = b""
        while b"name=" not in buffer:
            if time.monotonic() > deadline:
                raise RuntimeError("no ABOUT answer")
            if select.select([self.proc.stdout], [], [], 0.1)[0]:
                buffer += os.read(self.proc.stdout.fileno(), 65536)

    def search(self):
        y, x = next((y, x) for y in range(0, 15, 4) for x in range(0, 15, 4) if (y, x) not in self.taken)
        self.taken.add((y, x))
        self.send(f"TURN {y},{x}")
        self.taken.add(tuple(int(v) for v in read_answer(self.proc, time.monotonic() + 30).split(",")))

    def sizes(self):
        return (status_kib(self.proc.pid, "VmRSS") * 1024, status_kib(self.proc.pid, "VmHWM") * 1024)

    def close(self):
        try:
            self.send("END")
            self.proc.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()

GOMOCUP_LIMIT = 350000000

def threads_under_limit(name, steps):
    # `steps`: INFO lines, each followed by that many searches. The peak is the process's own from
    # its start: a thread count sent before the budget must not be built ahead of it either.
    worst_resident = worst_peak = 0
    with tempfile.TemporaryDirectory() as workdir:
        e = Engine(workdir)
        try:
            for info, searches in steps:
                e.send(info)
                e.settle()
                for _ in range(searches):
                    e.search()
                resident, peak = e.sizes()
                worst_resident, worst_peak = max(worst_resident, resident), max(worst_peak, peak)
        finally:
            e.close()
    ok = worst_peak < GOMOCUP_LIMIT
    print(f"memory: {name}: resident at most {worst_resident / MIB:.1f} MiB, peak {worst_peak / MIB:.1f} MiB "
          f"(limit {GOMOCUP_LIMIT / MIB:.1f})  {'ok' if ok else 'FAIL'}")
    return ok

failed = False
failed |= not threads_under_limit("THREAD_NUM 64, MAX_MEMORY 350000000, five searches",
                                  [("INFO THREAD_NUM 64", 0), ("INFO MAX_MEMORY 350000000", 5)])
failed |= not threads_under_limit("MAX_MEMORY 350000000, then THREAD_NUM 64/1/64/2/64",
                                  [("INFO MAX_MEMORY 350000000", 0)] +
                                  [(f"INFO THREAD_NUM {n}", 1) for n in (64, 1, 64, 2, 64)])
for mib in (64, 128, 350):
    limit = mib * MIB
    table, resident, peak = measure(limit)
    ok = peak < limit and resident >= table
    failed |= not ok
    print(f"memory: max_memory {mib} MiB: table {table // MIB} MiB, resident after search "
          f"{resident / MIB:.1f} MiB, peak {peak / MIB:.1f} MiB  {'ok' if ok else 'FAIL'}")
sys.exit(1 if failed else 0)
PY
