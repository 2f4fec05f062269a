"""The test user's login password, as the system's authentication stack of the test desktop checks it.

The stack "harnwick" is a file of the test's own, where pam_matrix (of pam_wrapper's modules) checks the password
against a file of the test's own; a folder of the test's own stands in for /etc/pam.d on the test desktop alone.
pam_wrapper's preloaded library cannot serve here: every process that the browser starts would load it too, and
their copies of the stack collide in /tmp. No root of the machine and no person is needed.
"""

import glob
import os
import pwd
import subprocess
from pathlib import Path

SERVICE = "harnwick"


def _module(name):
    found = glob.glob(f"/usr/lib/*/pam_wrapper/{name}")
    assert found, f"{name} is missing: install libpam-wrapper"
    return found[0]


class Login:
    """The stack that the browser finds, which a test can break or change. End it with `close()`."""

    def __init__(self, home, password):
        self.services = Path(home) / "pam.d"
        self.passwords = Path(home) / "pam-passwords"
        self.user = pwd.getpwuid(os.geteuid()).pw_name
        self.password = password
        self.services.mkdir(parents=True, exist_ok=True)
        self.works()
        subprocess.run(["mount", "--bind", str(self.services), "/etc/pam.d"], check=True)

    def close(self):
        subprocess.run(["umount", "/etc/pam.d"], check=True)

    def works(self):
        """A stack that checks the password against the file."""
        self.passwords.write_text(f"{self.user}:{self.password}:{SERVICE}\n")
        module = _module("pam_matrix.so")
        self._write("".join(f"{kind}\trequired\t{module} passdb={self.passwords}\n" for kind in ("auth", "account")))

    def denies(self):
        """A stack that refuses everyone without asking."""
        self._write("auth\trequisite\tpam_deny.so\naccount\trequisite\tpam_deny.so\n")

    def missing(self):
        """No stack of that name, and none to fall back to."""
        (self.services / SERVICE).unlink(missing_ok=True)

    def _write(self, text):
        (self.services / SERVICE).write_text(text)
