"""The page at / in headless Chromium: both printers and the last receipt are in its DOM, and a
screenshot is kept under the build tree."""
import os
import shutil
import subprocess
import tempfile

import pytest

from conftest import ARTIFACTS, sale


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def run_chromium(browser, url, *args):
    with tempfile.TemporaryDirectory(prefix="fptr-chromium-") as profile:
        argv = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--virtual-time-budget=4000", "--window-size=1280,1100"]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")  # Chromium's sandbox does not run as root
        argv += list(args) + [url]
        return subprocess.run(argv, capture_output=True, text=True, timeout=90)


def test_the_page_shows_both_printers_and_the_last_receipt(two_printers, tmp_path):
    browser = chromium()
    if browser is None:
        pytest.skip("Chromium is not installed (Debian package chromium): the page was not loaded in a browser")
    serve, sims = two_printers
    c = serve.client
    assert c.post("/printers/P1/receipt?taskId=page-1", sale("PAGE-0001")).json()["ok"]
    assert c.post("/printers/P2/receipt?taskId=page-2", sale("PAGE-0002", text="Bread")).json()["ok"]
    page = c.get("/")
    assert page.status == 200 and "<script>" in page.body and "http" not in page.body.split("<script>")[1].split(
        "fetch(")[0], "the page fetches nothing from elsewhere"
    url = "http://127.0.0.1:%d/" % serve.port
    dom = run_chromium(browser, url, "--dump-dom")
    assert dom.returncode == 0, dom.stderr[-2000:]
    html = dom.stdout
    assert 'data-loaded="1"' in html, html[-3000:]
    assert 'data-printer="P1"' in html and 'data-printer="P2"' in html
    assert 'data-task="page-2"' in html and "PAGE-0002" in html
    assert "Ref: PAGE-0001" in html, "the paper roll of P1 is shown"
    out = ARTIFACTS or str(tmp_path)  # ctest keeps it under the build tree
    os.makedirs(out, exist_ok=True)
    shot = os.path.join(out, "page.png")
    if os.path.exists(shot):
        os.remove(shot)
    taken = run_chromium(browser, url, "--screenshot=" + shot)
    assert taken.returncode == 0 and os.path.getsize(shot) > 1000, taken.stderr[-2000:]
