"""kill -9 of the service at random moments while it prints: after each restart every task id
is asked again until it is finished, and in the end every receipt reported printed is on the
paper roll exactly once, none reported not printed is there, and none is there twice."""
import os
import random
import time

from conftest import Serve, Sim, printed_sales, sale, write_registry

ROUNDS = 50
NEW_A_ROUND = 2


def finish(client, task, body, deadline):
    """Asks for the task until it is finished; its answer."""
    while True:
        r = client.post("/printers/P1/receipt?asyncTimeout=2000&taskId=" + task, body)
        if r.status not in (202, 503):
            return r
        assert time.monotonic() < deadline, (task, r.status, r.body)
        time.sleep(0.05)


def test_kill_at_random_moments_never_prints_a_sale_twice(bin_dir, folder):
    rng = random.Random(int(os.environ.get("FPTR_SERVE_SEED", "24")))
    sim = Sim(bin_dir, folder, "P1")
    registry = write_registry(folder, [sim])
    journal = os.path.join(folder, "journal.sqlite")
    bodies = {}
    outcome = {}  # task -> the final answer's JSON
    deadline = time.monotonic() + 200
    try:
        for round_ in range(ROUNDS + 1):
            serve = Serve(bin_dir, registry, journal)
            try:
                serve.wait_online(["P1"])
                for task in [t for t in bodies if t not in outcome]:
                    outcome[task] = finish(serve.client, task, bodies[task], deadline).json()
                if round_ == ROUNDS:
                    break
                for i in range(NEW_A_ROUND):
                    task = "c%02d-%d" % (round_, i)
                    bodies[task] = sale("CR-%02d-%d" % (round_, i), price=1 + i)
                    r = serve.client.post("/printers/P1/receipt?asyncTimeout=0&taskId=" + task, bodies[task])
                    assert r.status in (200, 202), r.body
                # Somewhere inside the receipts: before, during or after them.
                time.sleep(rng.uniform(0, 0.06))
            finally:
                serve.kill() if round_ < ROUNDS else serve.stop()
        paper = printed_sales(sim.paper_text())
        printed = [t for t, a in outcome.items() if a["ok"]]
        uncertain = [t for t, a in outcome.items() if not a["ok"] and a.get("uncertain")]
        for task, answer in outcome.items():
            usn = bodies[task]["uniqueSaleNumber"]
            if answer["ok"]:
                assert paper.count(usn) == 1, (task, answer)
            elif not answer.get("uncertain"):
                assert paper.count(usn) == 0, (task, answer)
            assert paper.count(usn) <= 1, (task, answer)
        assert len(outcome) == ROUNDS * NEW_A_ROUND
        assert len(printed) > 0 and not uncertain, (len(printed), uncertain)
        settled = [m["code"] for a in outcome.values() for m in a["messages"] if m["code"].startswith("settled-")]
        print("\n%d tasks: %d printed, %d not printed, %d settled after a kill" % (
            len(outcome), len(printed), len(outcome) - len(printed), len(settled)))
    finally:
        sim.stop()
