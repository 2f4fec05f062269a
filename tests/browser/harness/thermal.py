"""A thermal zone of the test desktop's own, in the empty /sys/class/thermal that scripts/sandbox gives it. The
program reads the zones every few seconds."""

import shutil
from pathlib import Path

ZONES = Path("/sys/class/thermal")


class ThermalZone:
    """A processor's zone, whose passive trip point at 80 °C makes the computer hot."""

    def __init__(self, degrees):
        self.folder = ZONES / "thermal_zone0"
        self.folder.mkdir()
        for name, value in {"trip_point_0_type": "passive", "trip_point_0_temp": 80_000,
                            "trip_point_1_type": "critical", "trip_point_1_temp": 105_000}.items():
            (self.folder / name).write_text(f"{value}\n")
        self.set(degrees)

    def set(self, degrees):
        (self.folder / "temp").write_text(f"{degrees * 1000}\n")

    def close(self):
        shutil.rmtree(self.folder)
