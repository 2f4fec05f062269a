"""Drives the real program from outside. See ../README.md."""

from .browser import Browser
from .waiting import wait_until
from .web import CutChunk, Request, Response, Web

__all__ = ["Browser", "CutChunk", "Request", "Response", "Web", "wait_until"]
