#!/usr/bin/env python3
"""Fault tests of the position database file, run against the built engine the way users break
it: kills during saves, two engines on one file (one of them killed before its rename), a
read-only folder, a full disk (and a switch of database after it), damaged files, FIFOs and
devices as the path, ending by signals, stopped searches. Usage: fault_check.py BUILD_DIR
[TEST ...]. Exit status 0 when all pass."""

import os
import random
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release")
ENGINE = os.path.join(BUILD, "pbrain-korvel")
SHIM = os.path.join(BUILD, "libkorvel-rename-pause.so")
KILLS = 60
KILL_BUDGET_S = 55
BASE_RECORDS = 20_000
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL:", message, flush=True)
    return condition


# --- the file format -------------------------------------------------------------------------

def parse(data):
    """(announced count, list of (key, value)) and whether the file is whole."""
    if len(data) < 4:
        return 0, [], False
    announced = struct.unpack_from("<I", data, 0)[0]
    records, at = [], 4
    while at < len(data):
        if at + 2 > len(data):
            return announced, records, False
        k = struct.unpack_from("<H", data, at)[0]
        if at + 4 + k > len(data):
            return announced, records, False
        v = struct.unpack_from("<H", data, at + 2 + k)[0]
        if at + 4 + k + v > len(data):
            return announced, records, False
        records.append((bytes(data[at + 2:at + 2 + k]), bytes(data[at + 4 + k:at + 4 + k + v])))
        at += 4 + k + v
    return announced, records, announced == len(records)


def keys_of(path):
    with open(path, "rb") as f:
        announced, records, whole = parse(f.read())
    return whole, {k for k, _ in records}, records


def record_bytes(key, value):
    return struct.pack("<H", len(key)) + key + struct.pack("<H", len(value)) + value


def file_bytes(records, count=None):
    body = b"".join(record_bytes(k, v) for k, v in records)
    return struct.pack("<I", len(records) if count is None else count) + body


def random_records(n, rng):
    """n distinct keys in key order (shorter first, then bytewise), 5-byte values."""
    keys = set()
    while len(keys) < n:
        stones = rng.randrange(4, 30)
        body = bytes(rng.randrange(15) for _ in range(2 * stones))
        keys.add(bytes([0, 15, 15]) + body)
    ordered = sorted(keys, key=lambda k: (len(k), k))
    return [(k, bytes([255]) + struct.pack("<hH", rng.randrange(-500, 500), rng.randrange(1, 30))) for k in ordered]


# --- driving the engine ----------------------------------------------------------------------

class Engine:
    def __init__(self, cwd, args=(), env=None, preexec=None, user=None, exe=ENGINE):
        command = [exe, *args]
        if user is not None:
            command = ["setpriv", "--reuid", str(user), "--regid", str(user), "--clear-groups", *command]
        self.process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env, preexec_fn=preexec, bufsize=0)
        self.lines = []   # consumed by wait_for
        self.errors = []
        self.log = []     # every output line, kept
        self.cond = threading.Condition()
        threading.Thread(target=self._pump, args=(self.process.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._pump, args=(self.process.stderr, self.errors), daemon=True).start()

    def _pump(self, stream, into):
        for raw in stream:
            with self.cond:
                line = raw.decode("latin-1").rstrip("\r\n")
                into.append(line)
                if into is self.lines:
                    self.log.append(line)
                self.cond.notify_all()

    def send(self, text):
        try:
            self.process.stdin.write(text.encode())
            self.process.stdin.flush()
        except (BrokenPipeError, OSError):
            pass

    def wait_for(self, predicate, timeout=20, stream=None):
        source = self.lines if stream is None else stream
        deadline = time.time() + timeout
        with self.cond:
            while True:
                for i, line in enumerate(source):
                    if predicate(line):
                        del source[:i + 1]
                        return line
                left = deadline - time.time()
                if left <= 0 or self.process.poll() is not None and not self.cond.wait(0.05):
                    return None
                self.cond.wait(min(left, 0.1))

    def error_lines(self):
        with self.cond:
            return [line for line in self.log if line.startswith("ERROR database")]

    def kill(self):
        self.process.kill()
        self.process.wait()

    def finish(self, timeout=30):
        self.send("END\n")
        try:
            self.process.stdin.close()
        except OSError:
            pass
        status = self.process.wait(timeout)
        time.sleep(0.05)
        return status


def is_move(line):
    parts = line.split(",")
    return len(parts) == 2 and all(p.isdigit() for p in parts)


def random_board(rng, stones=6):
    squares = rng.sample([(y, x) for y in range(3, 12) for x in range(3, 12)], stones)
    return "START 15\nBOARD\n" + "".join(f"{y},{x},{1 + i % 2}\n" for i, (y, x) in enumerate(squares)) + "DONE\n"


def play_search(engine, rng):
    engine.send(random_board(rng))
    return engine.wait_for(is_move) is not None


def acknowledged_save(engine, path):
    """Saves through YXSETDATABASE (save, then reload) and waits until it has been answered."""
    engine.send(f"YXSETDATABASE\n{path}\nABOUT\n")
    return engine.wait_for(lambda line: line.startswith("name=")) is not None


SETUP = "START 15\nINFO USEDATABASE 1\nINFO MAX_DEPTH 2\n"


# --- the tests -------------------------------------------------------------------------------

def test_kill_loop(work):
    """SIGKILL at random moments, some inside the window between backup and replacement: the
    file always loads whole and holds the base records and those of the last answered save."""
    rng = random.Random(11)
    path = os.path.join(work, "kill.db")
    base = random_records(BASE_RECORDS, rng)
    with open(path, "wb") as f:
        f.write(file_bytes(base))
    base_keys = {k for k, _ in base}
    expected = set(base_keys)
    start = time.time()
    kills = 0
    paused_kills = 0
    while kills < KILLS and time.time() - start < KILL_BUDGET_S:
        in_window = kills % 4 == 3 and os.path.exists(SHIM)
        env = dict(os.environ)
        if in_window:
            env.update(LD_PRELOAD=SHIM, KORVEL_PAUSE_RENAME_TO=os.path.realpath(path), KORVEL_PAUSE_MS="5000")
        engine = Engine(work, ["DATABASE", path], env=env)
        engine.send(SETUP)
        if in_window:
            play_search(engine, rng)
            engine.send(f"YXSETDATABASE\n{path}\n")
            if engine.wait_for(lambda line: line == "PAUSED", timeout=20, stream=engine.errors):
                paused_kills += 1
        else:
            for _ in range(rng.randrange(0, 2)):
                if not play_search(engine, rng) or not acknowledged_save(engine, path):
                    break
                whole, keys, _ = keys_of(path)
                check(whole, "file not whole after an answered save")
                expected |= keys
            play_search(engine, rng)
            engine.send(f"YXSETDATABASE\n{path}\n")
            time.sleep(rng.random() * 0.15)
        engine.kill()
        kills += 1
        check(os.path.exists(path), f"kill {kills}: the database file is missing")
        whole, keys, _ = keys_of(path)
        check(whole, f"kill {kills}: the file is not whole")
        check(expected <= keys, f"kill {kills}: {len(expected - keys)} acknowledged records lost")
        # The next start must load it without an error and, at exit, write back whatever a
        # killed save left in a complete temporary file.
        engine = Engine(work, ["DATABASE", path])
        engine.send("ABOUT\n")
        engine.wait_for(lambda line: line.startswith("name="))
        check(engine.finish() == 0, "engine failed after a kill")
        check(not engine.error_lines(), f"kill {kills}: errors {engine.error_lines()}")
    elapsed = time.time() - start
    print(f"kill loop: {kills} kills ({paused_kills} between backup and replacement) in {elapsed:.1f} s", flush=True)
    check(kills >= 50, f"only {kills} kills within the budget")
    check(paused_kills >= 5 or not os.path.exists(SHIM), "too few kills inside the rename window")
    leftovers = [n for n in os.listdir(work) if ".tmp." in n]
    check(not leftovers, f"temporary files left behind: {leftovers}")


def records_of_engine(work, name, seed):
    """The records one engine's games produce (the searches are deterministic)."""
    path = os.path.join(work, name)
    engine = Engine(work, ["DATABASE", path])
    engine.send(SETUP)
    rng = random.Random(seed)
    for _ in range(4):
        play_search(engine, rng)
    engine.finish()
    return keys_of(path)[1]


def test_two_engines(work):
    """Two engines saving one file at the same moment: both engines' records survive."""
    ours = records_of_engine(work, "solo_a.db", 1)
    theirs = records_of_engine(work, "solo_b.db", 2)
    check(ours - theirs and theirs - ours, "the two engines should learn different records")
    for trial in range(8):
        path = os.path.join(work, f"shared{trial}.db")
        engines = [Engine(work, ["DATABASE", path]) for _ in range(2)]
        for engine, seed in zip(engines, (1, 2)):
            engine.send(SETUP)
            rng = random.Random(seed)
            for _ in range(4):
                play_search(engine, rng)
        for engine in engines:
            engine.send("INFO USEDATABASE 0\n")
        for engine in engines:
            check(engine.finish() == 0, "engine exit status")
            check(not engine.error_lines(), f"errors: {engine.error_lines()}")
        whole, keys, _ = keys_of(path)
        check(whole, "shared file not whole")
        check(ours | theirs <= keys, f"trial {trial}: lost {len((ours | theirs) - keys)} records")


def test_orphaned_temporary(work):
    """Engine A is killed after writing its complete temporary file, before the rename; engine B,
    running on the same file all along, saves: A's records are in the file afterwards."""
    if not os.path.exists(SHIM):
        return
    theirs = records_of_engine(work, "solo_a.db", 1)
    path = os.path.join(work, "orphan.db")
    running = Engine(work, ["DATABASE", path])
    running.send(SETUP)
    env = dict(os.environ, LD_PRELOAD=SHIM, KORVEL_PAUSE_RENAME_TO=os.path.realpath(path), KORVEL_PAUSE_MS="5000")
    crashing = Engine(work, ["DATABASE", path], env=env)
    crashing.send(SETUP)
    rng = random.Random(1)
    for _ in range(4):
        play_search(crashing, rng)
    crashing.send(f"YXSETDATABASE\n{path}\n")
    check(crashing.wait_for(lambda line: line == "PAUSED", stream=crashing.errors), "no pause before the rename")
    crashing.kill()
    play_search(running, random.Random(2))
    check(acknowledged_save(running, path), "the running engine's save was not answered")
    check(theirs <= keys_of(path)[1], f"{len(theirs - keys_of(path)[1])} records of the killed engine lost")
    check(running.finish() == 0 and not running.error_lines(), f"running engine: {running.error_lines()}")


def test_read_only_folder(work):
    """A folder the engine may not write: an ERROR line, the old file intact, the records saved
    once the folder is writable again."""
    folder = os.path.join(work, "readonly")
    os.mkdir(folder)
    path = os.path.join(folder, "ro.db")
    rng = random.Random(5)
    with open(path, "wb") as f:
        f.write(file_bytes(random_records(1000, rng)))
    before = open(path, "rb").read()
    user = None
    exe = ENGINE
    if os.geteuid() == 0:  # root writes anywhere: run the engine as an ordinary user
        user = 65534
        os.chmod(work, 0o755)
        os.chmod(path, 0o644)
        exe = os.path.join(work, "pbrain-korvel")  # the build folder may be closed to that user
        shutil.copy(ENGINE, exe)
        os.chmod(exe, 0o755)
    os.chmod(folder, 0o555)
    engine = Engine(folder, ["DATABASE", path], user=user, exe=exe)
    engine.send(SETUP)
    play_search(engine, rng)
    engine.send("INFO USEDATABASE 0\n")
    line = engine.wait_for(lambda l: l.startswith("ERROR"))
    check(line is not None and "ro.db" in line, f"no ERROR line for a read-only folder: {engine.log}")
    check(open(path, "rb").read() == before, "the old file changed")
    os.chmod(folder, 0o777)
    engine.send(f"YXSETDATABASE\n{path}\nABOUT\n")
    engine.wait_for(lambda l: l.startswith("name="))
    check(engine.finish() == 0, "exit status")
    whole, keys, _ = keys_of(path)
    check(whole and len(keys) > 1000, "the records were not saved at the next chance")


def full_disk_limit():
    """A file-size limit below the test databases' size: writes fail as on a full disk."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, resource.RLIM_INFINITY))


def space_back(engine):
    resource.prlimit(engine.process.pid, resource.RLIMIT_FSIZE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def start_on_full_disk(work, name, rng):
    """A database of 5000 records and an engine on a full disk that has searched once: the path,
    the file's bytes and the engine."""
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(file_bytes(random_records(5000, rng)))
    before = open(path, "rb").read()
    engine = Engine(work, ["DATABASE", path], preexec=full_disk_limit)
    engine.send(SETUP)
    play_search(engine, rng)
    return path, before, engine


def test_full_disk(work):
    """A file-size limit below the database's size: ERROR, previous file intact, records saved
    when space is back; the exit status after a failed final save is still 0."""
    rng = random.Random(6)
    path, before, engine = start_on_full_disk(work, "full.db", rng)
    engine.send("INFO USEDATABASE 0\n")
    check(engine.wait_for(lambda l: l.startswith("ERROR")) is not None, "no ERROR line on a full disk")
    check(open(path, "rb").read() == before, "the old file changed")
    check(not [n for n in os.listdir(work) if n.startswith("full.db.tmp.")], "temporary file left")
    space_back(engine)
    engine.send(f"YXSETDATABASE\n{path}\nABOUT\n")
    engine.wait_for(lambda l: l.startswith("name="))
    check(engine.finish() == 0, "exit status")
    whole, keys, _ = keys_of(path)
    check(whole and len(keys) > 5000, "records not saved once space was back")

    # A final save that fails at exit: ERROR, then status 0.
    engine = Engine(work, ["DATABASE", path], preexec=full_disk_limit)
    engine.send(SETUP)
    play_search(engine, rng)
    status = engine.finish()
    check(status == 0 and engine.error_lines(), f"exit: {status} {engine.log}")


def test_switch_after_failed_save(work):
    """A full disk, then a switch of database (the same path, then another): the records the
    failed saves kept are written to their own file once space is back, here at exit."""
    path, before, engine = start_on_full_disk(work, "switch.db", random.Random(8))
    other = os.path.join(work, "other.db")
    for command in ("INFO USEDATABASE 0\n", f"YXSETDATABASE\n{path}\n", f"YXSETDATABASE\n{other}\n"):
        engine.send(command)
        check(engine.wait_for(lambda l: l.startswith("ERROR")) is not None, f"no ERROR line after {command!r}")
    check(open(path, "rb").read() == before, "the old file changed")
    space_back(engine)
    check(engine.finish() == 0, "exit status")
    whole, keys, _ = keys_of(path)
    check(whole and len(keys) > 5000, f"learned records lost by the switch: {len(keys)} records")


def test_damaged_files(work):
    """Truncated, random, huge counts and lengths, out of order, absurdly large: no crash, an
    ERROR line (but for mere disorder), path.bad kept, every complete record still there later."""
    rng = random.Random(7)
    good = random_records(2000, rng)
    whole = file_bytes(good)
    cases = {
        "truncated": whole[:len(whole) // 2],
        "random": bytes(rng.randrange(256) for _ in range(50_000)),
        "huge_count": struct.pack("<I", 0xFFFFFFFF) + whole[4:],
        "huge_length": whole[:4] + struct.pack("<H", 0xFFFF) + whole[6:200],
        "out_of_order": file_bytes(list(reversed(good))),
    }
    for name, data in cases.items():
        path = os.path.join(work, name + ".db")
        with open(path, "wb") as f:
            f.write(data)
        _, readable, _ = parse(data)
        engine = Engine(work, ["DATABASE", path])
        engine.send(SETUP)
        play_search(engine, rng)
        status = engine.finish()
        check(status == 0, f"{name}: exit status {status}")
        errors = engine.error_lines()
        if name == "out_of_order":
            check(not errors and not os.path.exists(path + ".bad"), f"{name}: {errors}")
        else:
            check(errors, f"{name}: no ERROR line")
            check(os.path.exists(path + ".bad") and open(path + ".bad", "rb").read() == data, f"{name}: no .bad copy")
        ok, keys, _ = keys_of(path)
        check(ok and {k for k, _ in readable} <= keys, f"{name}: complete records lost")
        # A later run changes nothing of the copy and loses nothing.
        engine = Engine(work, ["DATABASE", path])
        engine.send(SETUP)
        play_search(engine, rng)
        engine.finish()
        check(not os.path.exists(path + ".bad") or open(path + ".bad", "rb").read() == data, f"{name}: .bad rewritten")
        check({k for k, _ in readable} <= keys_of(path)[1], f"{name}: records lost by a later run")

    # A 1 GB file (sparse) with a 1 GB address-space limit: refused, not read.
    path = os.path.join(work, "huge.db")
    with open(path, "wb") as f:
        f.truncate(1 << 30)

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (1 << 30, resource.RLIM_INFINITY))

    engine = Engine(work, ["DATABASE", path], preexec=limit)
    engine.send("START 15\nABOUT\n")
    check(engine.wait_for(lambda l: l.startswith("name=")) is not None, "1 GB file: no answer")
    status = engine.finish()
    check(status == 0, f"1 GB file: exit status {status} {engine.errors}")
    check(engine.error_lines(), "1 GB file: no ERROR line")


def ended_within(engine, seconds):
    """The exit status, or None (and the engine killed) when it did not end in time."""
    try:
        return engine.process.wait(seconds)
    except subprocess.TimeoutExpired:
        engine.kill()
        return None


def test_special_paths(work):
    """A FIFO or a character device as the database: START is answered, one ERROR line names the
    path and the reason, and the path is left as it was (a FIFO used to hang the engine before
    OK; a device was reported damaged and then replaced by a regular file)."""
    fifo = os.path.join(work, "fifo.db")
    os.mkfifo(fifo)
    device = "/dev/null"  # an ordinary user cannot replace it; root gets a device of its own
    if os.geteuid() == 0:
        device = os.path.join(work, "null.db")
        os.mknod(device, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    rng = random.Random(13)
    for path, is_kind in ((fifo, stat.S_ISFIFO), (device, stat.S_ISCHR)):
        engine = Engine(work, ["DATABASE", path])
        engine.send(SETUP)
        if not check(engine.wait_for(lambda l: l == "OK", timeout=10) is not None, f"{path}: START not answered"):
            engine.kill()
            continue
        play_search(engine, rng)
        engine.send("END\n")
        check(ended_within(engine, 20) == 0, f"{path}: no exit with status 0 after END")
        errors = engine.error_lines()
        check(errors and all(path in line and line.endswith("not a regular file") for line in errors),
              f"{path}: {errors}")
        check(is_kind(os.stat(path).st_mode), f"{path}: replaced")
        check(not os.path.exists(path + ".bad"), f"{path}: copied as damaged")


def test_signals(work):
    """SIGTERM, SIGINT and SIGHUP save what END would have saved, and the engine exits with status
    0: when idle on its input, during a search without a time limit, and with two more signals
    arriving while the save is held up in its rename."""
    expected = records_of_engine(work, "by_end.db", 3)
    check(expected, "no records learned")

    def learn(path, env=None):
        engine = Engine(work, ["DATABASE", path], env=env)
        engine.send(SETUP)
        rng = random.Random(3)
        for _ in range(4):
            play_search(engine, rng)
        return engine

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        path = os.path.join(work, f"idle{number}.db")
        engine = learn(path)
        engine.process.send_signal(number)
        status = ended_within(engine, 10)
        check(status == 0, f"signal {number} when idle: exit status {status}")
        check(os.path.exists(path) and keys_of(path)[1] == expected, f"signal {number} when idle: records lost")

    path = os.path.join(work, "searching.db")
    engine = learn(path)
    engine.send("INFO MAX_DEPTH 100\nINFO TIMEOUT_TURN 0\nINFO TIMEOUT_MATCH 0\nBEGIN\n")
    time.sleep(0.5)
    check(engine.process.poll() is None, "the search without a limit ended by itself")
    engine.process.send_signal(signal.SIGTERM)
    status = ended_within(engine, 10)
    check(status == 0, f"SIGTERM during a search: exit status {status}")
    check(os.path.exists(path) and expected <= keys_of(path)[1], "SIGTERM during a search: records lost")

    if os.path.exists(SHIM):
        path = os.path.join(work, "twice.db")
        env = dict(os.environ, LD_PRELOAD=SHIM, KORVEL_PAUSE_RENAME_TO=os.path.realpath(path), KORVEL_PAUSE_MS="1000")
        engine = learn(path, env)
        engine.process.send_signal(signal.SIGTERM)
        paused = engine.wait_for(lambda line: line == "PAUSED", timeout=10, stream=engine.errors)
        check(paused is not None, "the save on SIGTERM never reached its rename")
        engine.process.send_signal(signal.SIGTERM)
        engine.process.send_signal(signal.SIGINT)
        status = ended_within(engine, 10)
        check(status == 0, f"signals during the save: exit status {status}")
        check(os.path.exists(path) and keys_of(path)[1] == expected, "signals during the save: records lost")


def test_no_false_records(work):
    """Stopped searches and ponder misses store no proven result they did not prove."""
    path = os.path.join(work, "stops.db")
    engine = Engine(work, ["DATABASE", path])
    engine.send("START 15\nINFO USEDATABASE 1\nINFO PONDERING 1\nINFO TIMEOUT_TURN 2000\n")
    for _ in range(5):
        engine.send("BOARD\n7,7,1\n8,8,2\n7,8,1\nDONE\nYXSTOP\n")
        engine.wait_for(is_move)
    rng = random.Random(9)
    engine.send("START 15\n")
    engine.wait_for(lambda l: l == "OK")
    engine.send("BEGIN\n")
    taken = {engine_move for engine_move in []}
    for _ in range(10):  # the opponent answers at once, never the pondered move
        reply = engine.wait_for(is_move)
        if reply is None:
            break
        y, x = map(int, reply.split(","))
        taken.add((y, x))
        free = [(a, b) for a in range(15) for b in range(15) if (a, b) not in taken]
        move = rng.choice(free)
        taken.add(move)
        engine.send(f"TURN {move[0]},{move[1]}\n")
    check(engine.finish() == 0, "exit status")
    if os.path.exists(path):
        ok, _, records = keys_of(path)
        check(ok, "file not whole")
        # A stopped search's no-score marker (-32001) turned the root into a win scored 32000;
        # no search can reach that score (a five is worth 32000 to the side that did not make it).
        false = [(k, v) for k, v in records if len(v) >= 5 and struct.unpack_from("<h", v, 1)[0] >= 32000]
        check(not false, f"{len(false)} records with the score of no search: {false}")


TESTS = {
    "kill": test_kill_loop,
    "two": test_two_engines,
    "orphan": test_orphaned_temporary,
    "readonly": test_read_only_folder,
    "full": test_full_disk,
    "switch": test_switch_after_failed_save,
    "damaged": test_damaged_files,
    "special": test_special_paths,
    "signals": test_signals,
    "stops": test_no_false_records,
}


def main():
    chosen = sys.argv[2:] or list(TESTS)
    for name in chosen:
        work = tempfile.mkdtemp(prefix=f"korvel_fault_{name}_")
        started = time.time()
        try:
            TESTS[name](work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        print(f"{name}: {time.time() - started:.1f} s", flush=True)
    if FAILURES:
        print(f"{len(FAILURES)} failures")
        return 1
    print("all database fault tests passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
