"""A file whose first read waits until the test lets it go, as a file that a file provider is still downloading makes
its reader wait. It is a file system of one regular file, served here over /dev/fuse and mounted over a file of the
test's own: the test desktop may mount file systems in its own namespace."""

import ctypes
import errno
import os
import stat
import struct
import threading

from .waiting import wait_until

_libc = ctypes.CDLL(None, use_errno=True)
_REQUEST = struct.Struct("<IIQQIIIHH")
_REPLY = struct.Struct("<IiQ")
_INIT, _GETATTR, _OPEN, _READ, _STATFS, _RELEASE, _FLUSH, _ACCESS = 26, 3, 14, 15, 17, 18, 25, 34
_FORGET, _INTERRUPT, _BATCH_FORGET = 2, 36, 42
_ASYNC_READ = 1
# Each open reads the server's bytes, never the page cache.
_DIRECT_IO = 1
_MS_NOSUID, _MS_NODEV, _MNT_DETACH = 2, 4, 2


class ModelBytes:
    """The bytes of a model file of `size` bytes, held in no memory: the header's magic, then zeros."""

    def __init__(self, size):
        self.size = size

    def __len__(self):
        return self.size

    def __getitem__(self, part):
        start, stop, _ = part.indices(self.size)
        head = b"GGUF"[start:stop]
        return head + bytes(max(0, stop - start - len(head)))


class HeldFile:
    def __init__(self, path, data):
        self.path, self.data = path, data
        self._release = threading.Event()
        self._held = threading.Event()
        self._holds_read, self._holds_stat = True, False
        self._lock = threading.Lock()
        path.write_bytes(b"")
        self._device = os.open("/dev/fuse", os.O_RDWR | os.O_CLOEXEC)
        options = f"fd={self._device},rootmode={stat.S_IFREG | 0o600:o},user_id={os.getuid()},group_id={os.getgid()}"
        if _libc.mount(b"held", str(path).encode(), b"fuse.held", _MS_NOSUID | _MS_NODEV, options.encode()) != 0:
            code = ctypes.get_errno()
            os.close(self._device)
            raise OSError(code, f"mounting over {path}: {os.strerror(code)}")
        self._server = threading.Thread(target=self._serve, daemon=True)
        self._server.start()

    def wait_held(self):
        """Waits until a reader is held in its first read."""
        wait_until(self._held.is_set, f"a read of “{self.path.name}” to be held")

    def hold_stat(self):
        """From now on, every look at the file's attributes waits until the test lets it go, as on a network mount
        that hangs: a stat, and whatever else finds the file first, waits."""
        if not self._holds_stat:
            self._release.clear()
            self._held.clear()
            self._holds_stat = True

    def release(self):
        self._holds_stat = False
        self._release.set()

    def close(self):
        """Lets every reader go, and removes the file."""
        self.release()
        _libc.umount2(str(self.path).encode(), _MNT_DETACH)
        os.close(self._device)
        self._server.join()
        self.path.unlink(missing_ok=True)

    def _reply(self, unique, payload=b"", error=0):
        with self._lock:
            try:
                os.write(self._device, _REPLY.pack(_REPLY.size + len(payload), -error, unique) + payload)
            except OSError as failure:
                # A reader that gave up, or a file system already unmounted, takes no reply.
                if failure.errno not in (errno.ENOENT, errno.ENODEV, errno.EBADF):
                    raise

    def _reply_when_released(self, unique, payload):
        self._release.wait()
        self._reply(unique, payload)

    def _hold(self, unique, payload):
        self._held.set()
        threading.Thread(target=self._reply_when_released, args=(unique, payload), daemon=True).start()

    def _serve(self):
        while True:
            try:
                request = os.read(self._device, (1 << 20) + 4096)
            except OSError:
                return
            _, opcode, unique, *_ = _REQUEST.unpack_from(request)
            body = request[_REQUEST.size:]
            if opcode == _INIT:
                _, _, readahead, flags = struct.unpack_from("<IIII", body)
                self._reply(unique, struct.pack("<IIIIHHIIHHII24x", 7, 31, readahead, flags & _ASYNC_READ, 4, 4,
                                                1 << 16, 1, 0, 0, 0, 0))
            elif opcode == _GETATTR:
                attributes = struct.pack("<QQQQQQIIIIIIIIII", 1, len(self.data), 0, 0, 0, 0, 0, 0, 0,
                                         stat.S_IFREG | 0o600, 1, os.getuid(), os.getgid(), 0, 4096, 0)
                if self._holds_stat:
                    self._hold(unique, struct.pack("<QII", 0, 0, 0) + attributes)
                else:
                    self._reply(unique, struct.pack("<QII", 0, 0, 0) + attributes)
            elif opcode == _OPEN:
                self._reply(unique, struct.pack("<QIi", 0, _DIRECT_IO, 0))
            elif opcode == _READ:
                _, offset, size = struct.unpack_from("<QQI", body)
                chunk = self.data[offset:offset + size]
                if self._holds_read:
                    self._holds_read = False
                    self._hold(unique, chunk)
                else:
                    self._reply(unique, chunk)
            elif opcode == _STATFS:
                # A full file system of one block, as the file chooser asks of each file it lists.
                self._reply(unique, struct.pack("<QQQQQIIII24x", 1, 0, 0, 1, 0, 4096, 255, 4096, 0))
            elif opcode in (_FORGET, _INTERRUPT, _BATCH_FORGET):
                pass
            elif opcode in (_RELEASE, _FLUSH, _ACCESS):
                self._reply(unique)
            else:
                self._reply(unique, error=errno.ENOSYS)

