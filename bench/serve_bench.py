#!/usr/bin/env python3
"""The print service's own time per receipt: the same receipt through `fptr serve` and through
`fptr run`, on fptr-sim over a pseudo-terminal (medians of 100); the service's own time (HTTP,
JSON, the journal) is its median less the time its printer calls took (fptr_device_seconds_total
of /metrics); and the journal's syncs per receipt (counted with strace when it is there).

    bench/serve_bench.py [--bin build/bin] [--count 100] [--json FILE]

It reports only; no test asserts a time."""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "serve_http"))
from conftest import Serve, Sim, write_registry  # noqa: E402

OPEN = "OpenService FiscalPrinter P1\nClaimDevice 5000\nSetPropertyNumber PIDX_DeviceEnabled 1\n"
RECEIPT = ('SetPropertyNumber PIDXFptr_FiscalReceiptType 4\nBeginFiscalReceipt 1\n'
           'PrintRecItem "Milk" 1.5 1000 2 1.5 ""\nPrintRecTotal 1.5 1.5 "0"\nEndFiscalReceipt 0\n')
CLOSE = "SetPropertyNumber PIDX_DeviceEnabled 0\nReleaseDevice\nClose\n"


def fptr_run(bin_dir, registry, folder, script):
    path = os.path.join(folder, "bench.fps")
    with open(path, "w") as f:
        f.write(script)
    env = dict(os.environ, FPTR_USER_REGISTRY=os.path.join(folder, "user.reg"))
    start = time.perf_counter()
    subprocess.run([os.path.join(bin_dir, "fptr"), "run", "--registry", registry, "--stop-on-error", path],
                   check=True, stdout=subprocess.DEVNULL, env=env)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--json", default="serve-bench.json")
    a = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="fptr-serve-bench-") as folder:
        sim = Sim(a.bin, folder, "P1")
        registry = write_registry(folder, [sim])
        try:
            # fptr run: a run with the receipt less a run without it, each the median of count.
            with_receipt = [fptr_run(a.bin, registry, folder, OPEN + RECEIPT + CLOSE) for _ in range(a.count)]
            without = [fptr_run(a.bin, registry, folder, OPEN + CLOSE) for _ in range(a.count)]
            run_ms = (statistics.median(with_receipt) - statistics.median(without)) * 1000
            serve = Serve(a.bin, registry, os.path.join(folder, "journal.sqlite"))
            serve.wait_online(["P1"])
            def metric(name):
                text = serve.client.get("/metrics", record=False).body
                return float([l for l in text.splitlines() if l.startswith(name + " ") or
                              l.startswith(name + '{printer="P1"} ')][0].split()[-1])

            body = {"uniqueSaleNumber": "", "operator": "1", "operatorPassword": "1",
                    "items": [{"text": "Milk", "unitPrice": 1.5, "taxGroup": 2}]}

            def receipt(i):
                body["uniqueSaleNumber"] = "BENCH-%05d" % i
                start = time.perf_counter()
                r = serve.client.post("/printers/P1/receipt?taskId=bench-%d" % i, body, record=False)
                assert r.status == 200 and r.json()["ok"], r.body
                return time.perf_counter() - start

            device_before = metric("fptr_device_seconds_total")
            journal_before = metric("fptr_journal_seconds_total")
            commits_before = metric("fptr_journal_commits_total")
            times = [receipt(i) for i in range(a.count)]
            device_ms = (metric("fptr_device_seconds_total") - device_before) / a.count * 1000
            journal_ms = (metric("fptr_journal_seconds_total") - journal_before) / a.count * 1000
            commits = (metric("fptr_journal_commits_total") - commits_before) / a.count
            # The syncs, in a pass of their own: strace slows every call down.
            syncs = None
            if shutil.which("strace"):
                trace = os.path.join(folder, "fsync.trace")
                tracer = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=fsync,fdatasync", "-o", trace,
                                           "-p", str(serve.proc.pid)], stderr=subprocess.DEVNULL)
                time.sleep(0.5)
                for i in range(a.count, 2 * a.count):
                    receipt(i)
                time.sleep(0.2)
                tracer.terminate()
                tracer.wait()
                with open(trace) as f:
                    syncs = sum(1 for line in f if "fsync(" in line or "fdatasync(" in line)
            serve.stop()
        finally:
            sim.stop()
    serve_ms = statistics.median(times) * 1000
    result = {"count": a.count, "fptrRunReceiptMs": round(run_ms, 2), "serveReceiptMs": round(serve_ms, 2),
              "printerCallsMs": round(device_ms, 2), "journalMs": round(journal_ms, 2),
              "serviceOwnMs": round(serve_ms - device_ms, 2),
              "serviceOwnLessJournalMs": round(serve_ms - device_ms - journal_ms, 2), "targetMs": 2.0,
              "journalCommitsPerReceipt": round(commits, 2),
              "journalSyncsPerReceipt": None if syncs is None else round(syncs / a.count, 2)}
    print("%-34s %10s" % ("row", "value"))
    print("%-34s %10.2f" % ("receipt via fptr run, ms (median)", result["fptrRunReceiptMs"]))
    print("%-34s %10.2f" % ("receipt via fptr serve, ms (median)", result["serveReceiptMs"]))
    print("%-34s %10.2f" % ("of it the printer's calls, ms (mean)", result["printerCallsMs"]))
    print("%-34s %10.2f  (target <= 2)" % ("service's own time, ms", result["serviceOwnMs"]))
    print("%-34s %10.2f" % ("  of it the journal, ms (mean)", result["journalMs"]))
    print("%-34s %10.2f" % ("  HTTP, JSON, tasks, ms", result["serviceOwnLessJournalMs"]))
    print("%-34s %10.2f" % ("journal commits per receipt", result["journalCommitsPerReceipt"]))
    print("%-34s %10s" % ("journal syncs per receipt", result["journalSyncsPerReceipt"]))
    with open(a.json, "w") as f:
        json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
