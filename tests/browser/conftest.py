"""The fixtures. Started from outside a test desktop, pytest moves itself or each of its workers into one."""

import os
import re
import shlex
import shutil
import sys
import tempfile
from pathlib import Path

import pytest

from harness import Browser, Web
from harness.keyring import Keyring
from harness.sound import Sound

ROOT = Path(__file__).resolve().parents[2]
SANDBOX = str(ROOT / "scripts/sandbox")


def pytest_addoption(parser):
    parser.addoption("--build-dir", type=Path, default=os.environ.get("HARNWICK_BUILD_DIR", ROOT / "build"),
                     help="the folder that holds bin/Harnwick (default: $HARNWICK_BUILD_DIR, or build)")


def pytest_configure(config):
    if "HARNWICK_SANDBOX" not in os.environ and not config.getoption("numprocesses", None):
        os.execv(SANDBOX, [SANDBOX, sys.executable, "-m", "pytest", *config.invocation_params.args])


def pytest_collection_modifyitems(items):
    """The tests that take minutes go first, and with them a group that one worker runs whole: in the order of the files,
    one that began last would keep the other workers waiting at the end for as long."""
    items.sort(key=lambda item: not (item.get_closest_marker("slow") or item.get_closest_marker("xdist_group")))


@pytest.hookimpl(optionalhook=True)
def pytest_xdist_setupnodes(specs):
    for spec in specs:
        spec.python = shlex.join([SANDBOX, sys.executable])


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """Adds what the browser showed and printed, and what the servers saw, to the report of a failure."""
    report = (yield).get_result()
    if report.failed and call.when == "call" and (browser := item.funcargs.get("browser")):
        requests = item.funcargs["web"].requests
        report.sections += [("Picture", str(browser.picture("failure"))), ("Browser log", browser.log[-6000:]),
                            ("Requests", "\n".join(f"{each.method} {each.url[:200]}" for each in requests[-40:]))]


@pytest.fixture(scope="session")
def build_dir(pytestconfig):
    return pytestconfig.getoption("build_dir").resolve()


@pytest.fixture(scope="session")
def test_data():
    """The folder of third-party lists and pages. A test that asks for it is skipped where there is none."""
    folder = os.environ.get("HARNWICK_TEST_DATA")
    if not folder or not Path(folder).is_dir():
        pytest.skip("needs HARNWICK_TEST_DATA")
    return Path(folder).resolve()


@pytest.fixture
def home():
    with tempfile.TemporaryDirectory(dir=os.environ["HARNWICK_SANDBOX"], ignore_cleanup_errors=True) as folder:
        yield Path(folder)


@pytest.fixture
def keyring(home):
    keyring = Keyring(home)
    keyring.start()
    yield keyring
    keyring.stop()


@pytest.fixture
def web():
    web = Web()
    yield web
    web.close()
    assert not web.errors, "A route failed:\n" + web.errors[0]


@pytest.fixture
def sound(home, build_dir):
    """A sound server of the test's own; the browser that the test starts plays and records through it."""
    sound = Sound(home / "sound", build_dir)
    yield sound
    sound.close()


@pytest.fixture
def browser(request, build_dir, home, keyring, web):
    """The program, not yet started. The test fails if it crashes, hangs on quitting, or makes a library complain."""
    results = build_dir / "test-results" / request.path.stem / re.sub(r"[^\w-]+", "_", request.node.name)[:120]
    shutil.rmtree(results, ignore_errors=True)
    browser = Browser(build_dir / "bin/Harnwick", home, results)
    yield browser
    try:
        if browser.process:
            browser.stop()
    finally:
        if complaints := browser.complaints():
            pytest.fail("\n".join([*complaints[:20], f"See {results / 'browser.log'}"]), pytrace=False)
