"""A printer that goes away: its worker notices, its queued tasks wait, and when the printer
is back it is opened again and they print, each once."""
import os
import time

from conftest import Serve, Sim, printed_sales, sale, write_registry


def wait_for(predicate, what, timeout=30):
    deadline = time.monotonic() + timeout
    while not predicate():
        assert time.monotonic() < deadline, what
        time.sleep(0.1)


def test_queued_tasks_wait_for_a_printer_that_comes_back(bin_dir, folder):
    sim = Sim(bin_dir, folder, "P1")
    serve = Serve(bin_dir, write_registry(folder, [sim]), os.path.join(folder, "journal.sqlite"))
    try:
        serve.wait_online(["P1"])
        c = serve.client
        assert c.post("/printers/P1/receipt?taskId=away-1", sale("AWAY-1")).json()["ok"] is True
        sim.stop()
        # The idle worker's status read finds the line gone.
        wait_for(lambda: not c.get("/printers", record=False).json()["P1"]["online"], "P1 never went offline")
        assert c.get("/printers/P1/status").status == 503
        r = c.post("/printers/P1/receipt?asyncTimeout=0&taskId=away-2", sale("AWAY-2"))
        assert r.status == 202, r.body
        assert c.get("/printers/taskinfo?id=away-2").json()["taskStatus"] == "enqueued"
        sim = Sim(bin_dir, folder, "P1")  # the same link and state
        wait_for(lambda: c.get("/printers/taskinfo?id=away-2", record=False).json()["taskStatus"] == "finished",
                 "the queued receipt did not print after the printer came back")
        info = c.get("/printers/taskinfo?id=away-2").json()
        assert info["result"]["ok"] is True, info
        assert printed_sales(sim.paper_text()) == ["AWAY-1", "AWAY-2"]
        metrics = c.get("/metrics").body
        assert 'fptr_printer_online{printer="P1"} 1' in metrics
    finally:
        serve.stop()
        sim.stop()


def test_a_printer_busy_past_its_time_out_frees_its_worker_and_the_status_says_so(bin_dir, folder):
    control = os.path.join(folder, "control")
    sim = Sim(bin_dir, folder, "P1", extra=["--control", control])
    serve = Serve(bin_dir, write_registry(folder, [sim]), os.path.join(folder, "journal.sqlite"),
                  extra=["--busy-timeout", "500"])
    try:
        serve.wait_online(["P1"])
        c = serve.client
        with open(control, "w") as f:
            f.write("busy 60000\n")
        r = c.post("/printers/P1/receipt?taskId=busy-1", sale("BUSY-1"))
        assert r.status == 503 and r.json()["ok"] is False, r.body
        status = c.get("/printers/P1/status")
        assert status.status == 503 and status.json()["messages"][0]["code"] == "printer-busy", (
            status.body, r.body, serve.err.text())
        assert printed_sales(sim.paper_text()) == []
    finally:
        serve.stop()
        sim.stop()
