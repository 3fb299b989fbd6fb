"""The print service's API against fptr-sim: receipts and their retries, the validation table,
the lost closing answer, racing clients, 1000 receipts on two printers, the token and CORS
rules, status and metrics."""
import os
import threading
import time

import pytest

from conftest import Serve, Sim, documents, printed_sales, sale, write_registry


def post_receipt(client, usn, task=None, **kw):
    path = "/printers/P1/receipt" + ("?taskId=" + task if task else "")
    return client.post(path, sale(usn, **kw))


@pytest.mark.parametrize("printer", ["P1", "P2"])  # pseudo-terminal and TCP
def test_a_retry_never_prints_twice(two_printers, printer):
    serve, sims = two_printers
    sim = sims[0] if printer == "P1" else sims[1]
    c = serve.client
    first = c.post("/printers/%s/receipt?taskId=%s-1" % (printer, printer), sale("S-%s-1" % printer))
    assert first.status == 200, first.body
    body = first.json()
    assert body["ok"] is True and body["receiptNumber"] and body["taskId"] == printer + "-1"
    assert body["receiptAmount"] == 1.5
    assert "operatorPassword" not in first.body
    again = c.post("/printers/%s/receipt?taskId=%s-1" % (printer, printer), sale("S-%s-1" % printer))
    assert again.status == 200 and again.json() == body
    by_header = c.post("/printers/%s/receipt" % printer, sale("S-%s-1" % printer),
                       headers={"Idempotency-Key": printer + "-1"})
    assert by_header.json() == body
    other = c.post("/printers/%s/receipt?taskId=%s-1" % (printer, printer), sale("S-%s-1" % printer, text="Tea"))
    assert other.status == 409 and other.json()["messages"][0]["code"] == "task-conflict"
    same_sale = c.post("/printers/%s/receipt?taskId=%s-2" % (printer, printer), sale("S-%s-1" % printer))
    assert same_sale.status == 409
    assert same_sale.json()["receiptNumber"] == body["receiptNumber"]
    assert printed_sales(sim.paper_text()).count("S-%s-1" % printer) == 1
    info = c.get("/printers/taskinfo?id=%s-1" % printer).json()
    assert info["taskStatus"] == "finished" and info["result"] == body
    assert c.get("/printers/taskinfo?id=nobody").json()["taskStatus"] == "unknown"


BAD = [
    ("bad-json", b'{"uniqueSaleNumber": ', ""),
    ("not-an-object", b"[1]", ""),
    ("missing-sale-number", {"items": [{"text": "x", "unitPrice": 1, "taxGroup": 1}]}, "/uniqueSaleNumber"),
    ("sale-number-type", {"uniqueSaleNumber": 5, "items": [{"text": "x", "unitPrice": 1, "taxGroup": 1}]},
     "/uniqueSaleNumber"),
    ("missing-items", {"uniqueSaleNumber": "V1"}, "/items"),
    ("price-type", {"uniqueSaleNumber": "V1", "items": [{"text": "x", "unitPrice": "1", "taxGroup": 1}]},
     "/items/0/unitPrice"),
    ("tax-group-0", {"uniqueSaleNumber": "V1", "items": [{"text": "x", "unitPrice": 1, "taxGroup": 0}]},
     "/items/0/taxGroup"),
    ("tax-group-9", {"uniqueSaleNumber": "V1", "items": [{"text": "x", "unitPrice": 1, "taxGroup": 9}]},
     "/items/0/taxGroup"),
    ("negative-quantity",
     {"uniqueSaleNumber": "V1", "items": [{"text": "x", "unitPrice": 1, "taxGroup": 1, "quantity": -2}]},
     "/items/0/quantity"),
    ("payment-type", {"uniqueSaleNumber": "V1", "items": [{"text": "x", "unitPrice": 1, "taxGroup": 1}],
                      "payments": [{"paymentType": "gold"}]}, "/payments/0/paymentType"),
]


def test_bad_requests_name_the_field_and_print_nothing(two_printers):
    serve, sims = two_printers
    c = serve.client
    paper_before = sims[0].paper_text()
    for name, body, field in BAD:
        r = c.post("/printers/P1/receipt?taskId=bad-" + name, body)
        assert 400 <= r.status < 500, name
        fields = [m.get("field") for m in r.json()["messages"]]
        assert field in fields, (name, r.body)
        assert c.get("/printers/taskinfo?id=bad-" + name).json()["taskStatus"] == "unknown"
    too_big = c.post("/printers/P1/receipt?taskId=bad-big", b'{"x":"' + b"a" * (1 << 20) + b'"}')
    assert too_big.status == 413 and too_big.json()["messages"][0]["code"] == "body-too-large"
    r = c.post("/printers/P1/deposit", {"amount": -1})
    assert r.status == 400 and r.json()["messages"][0]["field"] == "/amount"
    r = c.post("/printers/P1/datetime", {"deviceDateTime": "yesterday"})
    assert r.status == 400 and r.json()["messages"][0]["field"] == "/deviceDateTime"
    assert c.post("/printers/P9/receipt", sale("V1")).status == 404
    assert c.post("/printers/P1/receipt?asyncTimeout=soon", sale("V1")).status == 400
    assert c.post("/printers/P1/receipt?taskId=a%20b", sale("V1")).status == 400
    unmapped = c.post("/printers/P1/receipt?taskId=bad-card", dict(sale("V2"), payments=[{"paymentType": "card"}]))
    assert unmapped.status == 400, unmapped.body
    assert "/payments/0/paymentType" in [m.get("field") for m in unmapped.json()["messages"]]
    assert sims[0].paper_text() == paper_before


def test_a_lost_closing_answer_is_settled_by_the_counter(bin_dir, folder):
    sim = Sim(bin_dir, folder, "P1", extra=["--lose-close-answer", "1"])
    serve = Serve(bin_dir, write_registry(folder, [sim]), os.path.join(folder, "journal.sqlite"))
    try:
        serve.wait_online(["P1"])
        r = post_receipt(serve.client, "LOST-1", task="lost")
        body = r.json()
        assert r.status == 200 and body["ok"] is True, r.body
        assert body["receiptNumber"]
        assert any(m["type"] == "warning" for m in body["messages"]), body
        again = post_receipt(serve.client, "LOST-1", task="lost")
        assert again.json() == body
        assert printed_sales(sim.paper_text()) == ["LOST-1"]
    finally:
        serve.stop()
        sim.stop()


def test_racing_clients_of_one_task_make_one_receipt(two_printers):
    serve, sims = two_printers
    answers = []
    lock = threading.Lock()

    def client():
        r = post_receipt(serve.client, "RACE-1", task="race")
        with lock:
            answers.append((r.status, r.body))

    threads = [threading.Thread(target=client) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(set(answers)) == 1 and answers[0][0] == 200, answers
    assert printed_sales(sims[0].paper_text()).count("RACE-1") == 1


def test_a_thousand_receipts_on_two_printers_print_once_in_order(bin_dir, folder):
    sims = [Sim(bin_dir, folder, "P1"), Sim(bin_dir, folder, "P2", tcp=True)]
    serve = Serve(bin_dir, write_registry(folder, sims), os.path.join(folder, "journal.sqlite"),
                  extra=["--queue-limit", "1000"])
    try:
        serve.wait_online(["P1", "P2"])
        c = serve.client
        sent = {"P1": [], "P2": []}
        for i in range(1000):
            printer = "P1" if i % 2 == 0 else "P2"
            usn = "K-%04d" % i
            r = c.post("/printers/%s/receipt?asyncTimeout=0&taskId=k%d" % (printer, i), sale(usn), record=i < 20)
            assert r.status in (200, 202), r.body
            sent[printer].append(usn)
        deadline = time.monotonic() + 180
        for i in range(1000):
            while True:
                info = c.get("/printers/taskinfo?id=k%d" % i, record=i < 20).json()
                if info["taskStatus"] == "finished":
                    assert info["result"]["ok"] is True, info
                    break
                assert time.monotonic() < deadline, info
                time.sleep(0.02)
        for printer, sim in zip(("P1", "P2"), sims):
            assert printed_sales(sim.paper_text()) == sent[printer]
    finally:
        serve.stop()
        for s in sims:
            s.stop()


def test_token_and_cors_rules(bin_dir, folder):
    sim = Sim(bin_dir, folder, "P1")
    registry = write_registry(folder, [sim])
    journal = os.path.join(folder, "journal.sqlite")
    token_file = os.path.join(folder, "token")
    token = "0123456789abcdef0123456789abcdef"
    with open(token_file, "w") as f:
        f.write(token + "\n")
    os.chmod(token_file, 0o644)
    refused = Serve(bin_dir, registry, journal, extra=["--token-file", token_file], expect_start=False)
    assert refused.proc.wait(20) == 1 and "0600" in refused.err.text()
    off_loopback = Serve(bin_dir, registry, journal, listen="0.0.0.0:0", expect_start=False)
    assert off_loopback.proc.wait(20) == 1 and "--token-file" in off_loopback.err.text()
    wildcard = Serve(bin_dir, registry, journal, extra=["--allow-origin", "*"], expect_start=False)
    assert wildcard.proc.wait(20) == 1
    os.chmod(token_file, 0o600)
    serve = Serve(bin_dir, registry, journal, token=token,
                  extra=["--token-file", token_file, "--allow-origin", "http://shop.example"])
    try:
        serve.wait_online(["P1"])
        c = serve.client
        assert c.get("/printers", headers={"Authorization": "Bearer wrong"}).status == 401
        assert c.get("/printers", headers={"Authorization": ""}).status == 401
        assert c.post("/printers/P1/xreport", headers={"Authorization": "Basic " + token}).status == 401
        ok = c.get("/printers", headers={"Origin": "http://shop.example"})
        assert ok.status == 200 and ok.header("Access-Control-Allow-Origin") == "http://shop.example"
        other = c.get("/printers", headers={"Origin": "http://evil.example"})
        assert other.status == 200 and other.header("Access-Control-Allow-Origin") is None
        pre = c.request("OPTIONS", "/printers/P1/receipt", headers={
            "Origin": "http://shop.example", "Access-Control-Request-Method": "POST", "Authorization": ""},
            record=False)
        assert pre.status == 204 and "POST" in pre.header("Access-Control-Allow-Methods")
        assert "Authorization" in pre.header("Access-Control-Allow-Headers")
    finally:
        serve.stop()
    plain = Serve(bin_dir, registry, journal)
    try:
        r = plain.client.get("/printers", headers={"Origin": "http://shop.example"})
        assert r.status == 200 and r.header("Access-Control-Allow-Origin") is None
    finally:
        plain.stop()
        sim.stop()


def test_the_other_tasks_status_metrics_and_access_log(two_printers):
    serve, sims = two_printers
    c = serve.client
    assert c.post("/printers/P2/deposit?taskId=d1", {"amount": 10}).json()["ok"] is True
    assert c.post("/printers/P2/withdraw?taskId=w1", {"amount": 2.5}).json()["ok"] is True
    assert c.post("/printers/P2/xreport?taskId=x1").json()["ok"] is True
    assert c.post("/printers/P2/receipt?taskId=r1", dict(sale("M-1"), payments=[{"amount": 1}, {}])).json()["ok"]
    assert c.post("/printers/P2/duplicate?taskId=du1").json()["ok"] is True
    long_text = c.post("/printers/P2/receipt?taskId=r2", sale("M-2", text="A sale text far longer than the printer takes")).json()
    assert long_text["ok"] is True and "text-cut" in [m["code"] for m in long_text["messages"]]
    reversal = c.post("/printers/P2/reversalreceipt?taskId=rev1", dict(
        sale("M-3"), receiptNumber="1", receiptDateTime="2027-01-02T10:00:00", fiscalMemorySerialNumber="02345678",
        reason="refund")).json()
    assert reversal["ok"] is True, reversal
    assert "FISCAL REFUND RECEIPT" in sims[1].paper_text()
    assert c.post("/printers/P2/datetime?taskId=dt1", {"deviceDateTime": "2027-01-02T11:00:00"}).json()["ok"]
    raw = c.post("/printers/P2/rawrequest?taskId=raw1", {"rawRequest": "q"}).json()
    assert raw["ok"] is True and raw["rawResponse"]
    status = c.get("/printers/P2/status").json()
    assert status["ok"] is True and status["paper"] == "ok" and status["receiptOpen"] is False
    assert status["deviceDateTime"]
    info = c.get("/printers/P1").json()
    assert info["serialNumber"] and info["uri"].startswith("serial:")
    assert c.get("/printers/P2").json()["uri"].startswith("tcp://")
    assert set(c.get("/printers").json()) == {"P1", "P2"}
    metrics = c.get("/metrics").body
    assert 'fptr_tasks_total{printer="P2",kind="receipt",outcome="printed"} 2' in metrics
    assert 'fptr_printer_online{printer="P1"} 1' in metrics
    assert "fptr_task_duration_seconds_bucket" in metrics and "fptr_queue_depth" in metrics
    assert "fptr_paper_near_end" in metrics
    line = serve.err.wait_for(r"POST /printers/P2/receipt 200 r1 \d+ms")
    assert line
    assert c.get("/nowhere").status == 404
    assert c.post("/printers/P2/zreport?taskId=z1").json()["ok"] is True
