"""Drives the real program from outside. See ../README.md."""

from .browser import Browser
from .waiting import wait_until
from .web import Request, Response, Web

__all__ = ["Browser", "Request", "Response", "Web", "wait_until"]
