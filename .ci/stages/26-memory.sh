#!/usr/bin/env bash
# Peak resident memory of the engine after searches with the table that INFO max_memory asked
# for (not the start-up one) must stay below that max_memory: 64 MiB, 128 MiB and 350 MiB (the
# Gomocup limit). Uses the engine that 'make test' built. Linux only (/proc).
set -euo pipefail
cd "$(dirname "$0")/../.."
engine=${KORVEL_ENGINE:-build/release/pbrain-korvel}
[ -x "$engine" ] || { echo "memory: $engine not built (run make test first)"; exit 1; }

timeout 110 python3 - "$engine" <<'PY'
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
            # The new table is committed in the background and taken over by the first search that
            # starts after it is in: wait until it is resident, then search twice.
            deadline = time.monotonic() + 60
            while status_kib(proc.pid, "VmRSS") * 1024 < table_bytes:
                if time.monotonic() > deadline:
                    raise RuntimeError("the table was never committed")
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

failed = False
for mib in (64, 128, 350):
    limit = mib * MIB
    table, resident, peak = measure(limit)
    ok = peak < limit and resident >= table
    failed |= not ok
    print(f"memory: max_memory {mib} MiB: table {table // MIB} MiB, resident after search "
          f"{resident / MIB:.1f} MiB, peak {peak / MIB:.1f} MiB  {'ok' if ok else 'FAIL'}")
sys.exit(1 if failed else 0)
PY
