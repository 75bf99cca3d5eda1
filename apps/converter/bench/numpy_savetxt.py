"""Baseline of the converter benchmark: numpy.savetxt with "%.3f".

numpy_savetxt.py <input> <output> <channels>
Reads signed 16-bit words, turns them into volts (range 10) and writes the
frame number and the channels as text; prints the seconds taken.
"""
import sys
import time

import numpy as np

source, target, channels = sys.argv[1], sys.argv[2], int(sys.argv[3])
start = time.perf_counter()
codes = np.fromfile(source, dtype="<i2")
codes = codes[: len(codes) - len(codes) % channels].reshape(-1, channels)
volts = codes.astype(np.float64) * 10.0 / 32767.0
table = np.column_stack((np.arange(len(volts), dtype=np.float64), volts))
with open(target, "wb") as out:
    np.savetxt(out, table, fmt=["%d"] + ["%.3f"] * channels, delimiter=";", newline="\r\n",
               header=";".join(["Frame"] + ["Channel %d" % c for c in range(channels)]), comments="")
print(time.perf_counter() - start)
