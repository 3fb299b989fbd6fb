"""The print service against fptr-sim: the simulators, the service and a client that keeps
every response it gets, so that the run ends by checking each one against /openapi.json."""
import http.client
import json
import os
import re
import signal
import subprocess
import tempfile
import threading
import time

import pytest

BIN = os.environ.get("FPTR_BIN_DIR", "")
ARTIFACTS = os.environ.get("FPTR_SERVE_ARTIFACTS", "")

# Every (method, path, status, content type, body) of the run.
RESPONSES = []


def pytest_addoption(parser):
    parser.addoption("--bin", default=BIN, help="folder of fptr and fptr-sim")


@pytest.fixture(scope="session")
def bin_dir(request):
    d = request.config.getoption("--bin")
    assert d and os.path.exists(os.path.join(d, "fptr")), "give --bin with fptr and fptr-sim"
    return d


class Reader(threading.Thread):
    """Collects a child's output lines, so its pipe never fills."""

    def __init__(self, stream):
        super().__init__(daemon=True)
        self.stream = stream
        self.lines = []
        self.cond = threading.Condition()
        self.start()

    def run(self):
        for raw in self.stream:
            with self.cond:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.lines.append(None)
            self.cond.notify_all()

    def wait_for(self, pattern, timeout=15):
        deadline = time.monotonic() + timeout
        with self.cond:
            seen = 0
            while True:
                for line in self.lines[seen:]:
                    if line is None:
                        raise AssertionError("the process ended: " + "\n".join(l for l in self.lines if l))
                    m = re.search(pattern, line)
                    if m:
                        return m
                seen = len(self.lines)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no %r in: %s" % (pattern, "\n".join(l for l in self.lines if l)))
                self.cond.wait(left)

    def text(self):
        with self.cond:
            return "\n".join(l for l in self.lines if l)


class Sim:
    """fptr-sim on a pseudo-terminal or a loopback TCP port, its paper roll in a file."""

    def __init__(self, bin_dir, folder, name, tcp=False, extra=()):
        self.name = name
        self.paper = os.path.join(folder, "paper-%s.txt" % name)
        argv = [os.path.join(bin_dir, "fptr-sim"), "--paper", self.paper, "--password", "1",
                "--state", os.path.join(folder, "state-%s.json" % name)]
        if tcp:
            argv += ["--listen", "127.0.0.1:0"]
        else:
            argv += ["--link", os.path.join(folder, "tty-%s" % name)]
        argv += list(extra)
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.out = Reader(self.proc.stdout)
        m = self.out.wait_for(r"fptr-sim: ready.*")
        tcp_at = m.group(0).find("tcp://")
        self.port = m.group(0)[tcp_at:].split()[0] if tcp else os.path.join(folder, "tty-%s" % name)

    def paper_text(self):
        try:
            with open(self.paper, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def write_registry(folder, sims, extra=""):
    path = os.path.join(folder, "machine.reg")
    with open(path, "w") as f:
        f.write("Windows Registry Editor Version 5.00\n\n")
        for sim in sims:
            f.write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\%s]\n" % sim.name)
            f.write('"Port"="%s"\n"OperatorPwd"="1"\n%s\n' % (sim.port, extra))
    return path


class Response:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def json(self):
        return json.loads(self.body)

    def header(self, name):
        for k, v in self.headers:
            if k.lower() == name.lower():
                return v
        return None


class Client:
    def __init__(self, port, token=None):
        self.port = port
        self.token = token

    def request(self, method, path, body=None, headers=None, record=True, timeout=60):
        h = dict(headers or {})
        if self.token and "Authorization" not in h:
            h["Authorization"] = "Bearer " + self.token
        data = None
        if body is not None:
            data = body if isinstance(body, (bytes, str)) else json.dumps(body)
            if isinstance(data, str):
                data = data.encode()
            h.setdefault("Content-Type", "application/json")
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.request(method, path, body=data, headers=h)
            r = conn.getresponse()
            payload = r.read().decode("utf-8", "replace")
            resp = Response(r.status, r.getheaders(), payload)
        finally:
            conn.close()
        if record:
            RESPONSES.append((method, path.split("?")[0], resp.status, resp.header("Content-Type") or "", payload))
        return resp

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def post(self, path, body=None, **kw):
        return self.request("POST", path, body=body if body is not None else {}, **kw)


class Serve:
    """fptr serve on a free loopback port."""

    def __init__(self, bin_dir, registry, journal, extra=(), listen="127.0.0.1:0", token=None, expect_start=True):
        argv = [os.path.join(bin_dir, "fptr"), "serve", "--registry", registry, "--journal", journal,
                "--listen", listen] + list(extra)
        env = dict(os.environ)
        env["FPTR_USER_REGISTRY"] = os.path.join(os.path.dirname(journal), "user.reg")
        self.proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        self.err = Reader(self.proc.stderr)
        self.port = None
        if expect_start:
            self.port = int(self.err.wait_for(r"listening on http://[^:]+:(\d+)").group(1))
            self.client = Client(self.port, token)

    def wait_online(self, printers, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            p = self.client.get("/printers", record=False).json()
            if all(p.get(n, {}).get("online") for n in printers):
                return p
            assert time.monotonic() < deadline, "printers not online: %s\n%s" % (p, self.err.text())
            time.sleep(0.05)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def documents(paper):
    """The documents of a paper roll, each ending at its tear-off line."""
    docs, current = [], []
    for line in paper.splitlines():
        if line.startswith("- - - -"):
            docs.append("\n".join(current))
            current = []
        else:
            current.append(line)
    return docs


def printed_sales(paper):
    """The unique sale numbers of the fiscal receipts on a paper roll that closed, in order."""
    sales = []
    for d in documents(paper):
        if "FISCAL RECEIPT" in d and "RECEIPT CANCELLED" not in d and "NON-FISCAL" not in d:
            m = re.search(r"^Ref: (.+)$", d, re.M)
            if m:
                sales.append(m.group(1).strip())
    return sales


def sale(usn, text="Milk", price=1.5, group=2, **extra):
    body = {"uniqueSaleNumber": usn, "operator": "1", "operatorPassword": "1",
            "items": [{"text": text, "unitPrice": price, "taxGroup": group}]}
    body.update(extra)
    return body


@pytest.fixture
def folder():
    with tempfile.TemporaryDirectory(prefix="fptr-serve-test-") as d:
        yield d


@pytest.fixture
def two_printers(bin_dir, folder):
    """Two virtual printers, one on a pseudo-terminal and one on TCP, and a service on both."""
    sims = [Sim(bin_dir, folder, "P1"), Sim(bin_dir, folder, "P2", tcp=True)]
    registry = write_registry(folder, sims)
    serve = Serve(bin_dir, registry, os.path.join(folder, "journal.sqlite"),
                  extra=["--paper-roll", "P1=" + sims[0].paper, "--paper-roll", "P2=" + sims[1].paper])
    serve.wait_online(["P1", "P2"])
    yield serve, sims
    serve.stop()
    for s in sims:
        s.stop()


def _schema_for(doc, method, path, status, content_type):
    for template, item in doc["paths"].items():
        pattern = "^" + re.sub(r"\{[^}]+\}", "[^/]+", template) + "$"
        if re.match(pattern, path) and method.lower() in item:
            op = item[method.lower()]
            resp = op["responses"].get(str(status))
            assert resp is not None, "%s %s: status %s is not described" % (method, path, status)
            if "$ref" in resp:
                resp = doc["components"]["responses"][resp["$ref"].split("/")[-1]]
            kind = content_type.split(";")[0].strip()
            assert kind in resp.get("content", {}), "%s %s %s: %s not described" % (method, path, status, kind)
            return resp["content"][kind]["schema"]
    # The routes the service answers 404 (an unknown route) with its error body.
    return {"$ref": "#/components/schemas/Error"}


@pytest.fixture(scope="session", autouse=True)
def responses_match_the_description(bin_dir):
    """At the end of the run every response seen is checked against /openapi.json."""
    yield
    if not RESPONSES:
        return
    import jsonschema
    with tempfile.TemporaryDirectory() as d:
        sims = [Sim(bin_dir, d, "DOC")]
        serve = Serve(bin_dir, write_registry(d, sims), os.path.join(d, "j.sqlite"))
        try:
            doc = serve.client.get("/openapi.json", record=False).json()
        finally:
            serve.stop()
            sims[0].stop()
    assert doc["openapi"].startswith("3.")
    faults = []
    for method, path, status, ctype, body in RESPONSES:
        try:
            schema = _schema_for(doc, method, path, status, ctype)
            if ctype.startswith("application/json"):
                # The schema with the description's components beside it, so its references resolve.
                root = dict(schema, components=doc["components"])
                jsonschema.Draft202012Validator(root).validate(json.loads(body))
        except (AssertionError, jsonschema.ValidationError, ValueError) as e:
            faults.append("%s %s -> %s: %s" % (method, path, status, str(e).splitlines()[0]))
    print("\nchecked %d responses against /openapi.json" % len(RESPONSES))
    assert not faults, "%d of %d responses do not match /openapi.json:\n%s" % (
        len(faults), len(RESPONSES), "\n".join(faults[:20]))
