"""fptr-sim on a pseudo-terminal of a temporary folder, and a device file for its device SIM.

FPTR_SIM names the fptr-sim binary; FPTR_LIBRARY the libfptr.so.1 to test.
"""

import os
import select
import subprocess
import time

import pytest


class Sim:
    def __init__(self, folder, extra=""):
        self.folder = folder
        self.paper = folder / "paper.txt"
        link = folder / "tty"
        self.process = subprocess.Popen(
            [os.environ["FPTR_SIM"], "--paper", str(self.paper), "--password", "1", "--link", str(link)],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 10
        seen = b""
        while b"fptr-sim: ready" not in seen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stderr], [], [], left)[0]:
                self.stop()
                raise RuntimeError(f"fptr-sim did not start: {seen!r}")
            chunk = os.read(self.process.stderr.fileno(), 4096)
            if not chunk:
                self.stop()
                raise RuntimeError(f"fptr-sim ended: {seen!r}")
            seen += chunk
        self.registry = folder / "machine.reg"
        self.registry.write_text(
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\SIM]\n"
            f"\"Port\"=\"{link}\"\n"
            "\"OperatorPwd\"=\"1\"\n"
            "\"PaymentType card\"=\"1\"\n" + extra)

    def printed(self):
        return self.paper.read_text(encoding="utf-8", errors="replace") if self.paper.exists() else ""

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.process.stderr.close()


@pytest.fixture
def sim(tmp_path, monkeypatch):
    monkeypatch.setenv("FPTR_USER_REGISTRY", str(tmp_path / "user.reg"))
    s = Sim(tmp_path)
    yield s
    s.stop()
