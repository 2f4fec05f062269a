"""The test desktop's sound server: the browser plays into the sink "speaker" and records the monitor of "feed"."""

import array
import os
import signal
import subprocess
import wave
from pathlib import Path

from .waiting import wait_until

RATE = 16000
PLAYBACK = ("--device=feed",)


class Sound:
    """A PulseAudio server of the test's own. What the test says goes into "feed"; what the browser says can be
    recorded from "speaker.monitor" and read back with the small speech model of the tests."""

    def __init__(self, folder, build_dir):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self._transcribe = Path(build_dir) / "tests/Transcribe"
        self.socket = self.folder / "native"
        # No other sound server or device can stand in for this one, so that killing it takes the microphone
        # away on any computer: ALSA knows no device, PipeWire's and JACK's servers are ones that don't exist and
        # JACK starts none.
        (self.folder / "no-devices.conf").write_text("")
        self.environment = {"PULSE_SERVER": f"unix:{self.socket}",
                            "ALSA_CONFIG_PATH": str(self.folder / "no-devices.conf"),
                            "PIPEWIRE_REMOTE": str(self.folder / "no-pipewire"),
                            "JACK_DEFAULT_SERVER": "harnwick-test-none",
                            "JACK_NO_START_SERVER": "1",
                            # The speech service that reading aloud starts, with its socket here, so that it plays
                            # into this server and ends with the test.
                            "SPEECHD_ADDRESS": f"unix_socket:{self.folder / 'speechd.sock'}"}
        self._server = None
        self._awake = None
        self._spoken = 0
        self.start()

    def _run(self, *command, **options):
        return subprocess.run(command, env={**os.environ, **self.environment}, check=True, capture_output=True,
                              timeout=60, **options)

    def start(self):
        self._server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false", "--log-target=stderr",
             f"--load=module-native-protocol-unix socket={self.socket} auth-anonymous=1",
             "--load=module-null-sink sink_name=speaker", "--load=module-null-sink sink_name=feed"],
            env={**os.environ, "HOME": str(self.folder)}, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: self.socket.exists() and self._ask("set-default-sink", "speaker"), "the sound server")
        self._run("pactl", "set-default-source", "feed.monitor")
        # A null sink that nobody asks for less renders two seconds at a time, and a new recording of its monitor
        # waits for the end of the current two. Silence played into "feed" in small pieces makes it a source that
        # gives samples at once, as a microphone does: a browser that records hears what is said from then on.
        self._awake = self._silence("feed", 10)
        self._wait_for_samples("feed.monitor")

    def _silence(self, sink, latency):
        return subprocess.Popen(["pacat", f"--device={sink}", "--raw", "--format=s16le", f"--rate={RATE}",
                                 "--channels=1", f"--latency-msec={latency}", "/dev/zero"],
                                env={**os.environ, **self.environment}, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def _wait_for_samples(self, source):
        """Until a recording of the source gets its first samples: the sink gives small pieces only from the end of
        the two seconds that it was rendering."""
        heard = self.folder / "awake.raw"
        probe = subprocess.Popen(["parec", f"--device={source}", "--raw", "--latency-msec=10", str(heard)],
                                 env={**os.environ, **self.environment}, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: heard.exists() and heard.stat().st_size > 0, f"the first samples of {source}")
        finally:
            probe.kill()
            probe.wait()

    def _ask(self, *command):
        try:
            self._run("pactl", *command)
            return True
        except subprocess.CalledProcessError:
            return False

    def kill(self):
        """Takes the server away at once, as a crash or an unplugged device would."""
        if self._awake:
            self._awake.kill()
            self._awake.wait()
            self._awake = None
        if self._server:
            self._server.send_signal(signal.SIGKILL)
            self._server.wait()
            self._server = None
            self.socket.unlink(missing_ok=True)

    def close(self):
        # The speech service that the browser started ends by itself once the browser has gone.
        self.kill()

    def wait_until_heard(self):
        """Waits until a program records from the server, so that the first word said is heard whole."""
        wait_until(lambda: "Corked: no" in self._run("pactl", "list", "source-outputs").stdout.decode(),
                   "a program that records")

    def wait_until_released(self):
        """Waits until no program records from the server any more."""
        wait_until(lambda: "Corked" not in self._run("pactl", "list", "source-outputs").stdout.decode(),
                   "the recording to end")

    def speech(self, words):
        """A recording of espeak-ng saying the words."""
        self._spoken += 1
        path = self.folder / f"said-{self._spoken}.wav"
        self._run("espeak-ng", "-v", "en-us", "-s", "130", "-w", str(path), words)
        return path

    def say(self, words, then_silence=0.0):
        """Once the browser records, plays the words into "feed", in real time, and returns when they have been
        played."""
        self.play(self.speech(words), then_silence)

    def play(self, path, then_silence=0.0):
        self.wait_until_heard()
        self._run("paplay", *PLAYBACK, str(path))
        if then_silence:
            self.play_silence(then_silence)

    def say_with_echo(self, words, echoes=(0.3, 0.1)):
        """`say`, with the words coming back after them fainter each time, as from the walls of a bare room: a quiet
        voice that holds a recording past the words."""
        with wave.open(str(self.speech(words))) as said:
            form, voice = said.getparams(), array.array("h", said.readframes(said.getnframes()))
        path = self.folder / f"said-{self._spoken}-echoed.wav"
        with wave.open(str(path), "wb") as echoed:
            echoed.setparams(form)
            for level in (1, *echoes):
                echoed.writeframes(array.array("h", (int(sample * level) for sample in voice)).tobytes())
        self.play(path)

    def say_in_background(self, words):
        path = self.speech(words)
        self.wait_until_heard()
        return subprocess.Popen(["paplay", *PLAYBACK, str(path)], env={**os.environ, **self.environment},
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def play_silence(self, seconds):
        path = self.folder / f"silence-{seconds}.raw"
        path.write_bytes(bytes(int(RATE * seconds) * 2))
        self._run("pacat", "--device=feed", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=1", str(path))

    def record(self):
        """Starts recording "speaker.monitor"; `Recording.words()` stops and reads it."""
        return Recording(self)


class Recording:
    def __init__(self, sound):
        self._sound = sound
        # What the model heard in each utterance, by its samples: all but the last are whole, and are heard once.
        self._heard = {}
        self.path = sound.folder / f"heard-{id(self)}.raw"
        # An idle sink gives its monitor nothing, and the recorder keeps the last of what it got to itself; silence
        # played beside the browser keeps both going.
        self._silence = sound._silence("speaker", 100)
        self._process = subprocess.Popen(
            ["parec", "--device=speaker.monitor", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=1",
             "--latency-msec=100", str(self.path)], env={**os.environ, **sound.environment},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sound.wait_until_heard()
        # What the server plays before the first samples reach the recorder is not in the recording.
        wait_until(lambda: self.path.exists() and self.path.stat().st_size > 0, "the first samples of the recording")

    def utterances(self):
        """The stretches of the recording so far that hold a voice, apart where it falls silent for a sixth of a
        second, as 16-bit samples."""
        data = memoryview(self.path.read_bytes())
        data = data[:len(data) // 2 * 2].cast("h")
        window = RATE // 50
        loud = [max(map(abs, data[start:start + window]), default=0) > 600 for start in range(0, len(data), window)]
        pieces, begun, quiet = [], None, 0
        for index, is_loud in enumerate(loud + [False] * 20):
            if is_loud:
                begun = index if begun is None else begun
                quiet = 0
            elif begun is not None:
                quiet += 1
                if quiet == 8:
                    first, last = max(0, begun - 10) * window, (index - quiet + 10) * window
                    pieces.append(data[first:last].tobytes())
                    begun = None
        return pieces

    def words(self):
        """What the speech model hears in the recording so far, one utterance at a time, in lower case and without
        punctuation. The model makes words of long silence, so it hears only the voice."""
        heard = []
        for number, piece in enumerate(self.utterances()):
            if piece not in self._heard:
                path = self.path.with_suffix(f".{number}.raw")
                path.write_bytes(piece)
                self._heard[piece] = subprocess.run([str(self._sound._transcribe), str(path)], check=True,
                                                    capture_output=True, text=True, timeout=120).stdout
            heard.append(self._heard[piece])
        kept = "".join(letter if letter.isalnum() else " " for letter in " ".join(heard).lower())
        return " ".join(kept.split())

    def stop(self):
        for process in (self._process, self._silence):
            process.terminate()
            process.wait()
