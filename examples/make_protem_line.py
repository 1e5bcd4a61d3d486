#!/usr/bin/env python3
"""Writes examples/protem_line_100.gx7: a Geonics PROTEM 47 dump of line 100 of a small in-loop
survey (40 m x 40 m single-turn loop, 31.4 m^2 receiver coil, 50 Hz power-line filter).

A dump is a fixed-column text: every record is two physical lines, the first 128 characters
long, read as one record of about 252 columns. The first record names the instrument; "HDR"
records set up a station (date, time, loop, receiver moment, transmitter id); "OPR" records hold
one decay of one component at one frequency: 20 gate values as raw counts, a gain digit (values
are counts / 2^gain / 52.1), a cycles exponent and the transmitter current.

Three stations (0, 25N and 50W of the line's origin), each with the Z and X components at code V
(62.5 Hz here) and Z at code H (25 Hz); station 0 has a repeat of Z at V recorded in the same
minute as the first. Re-run to regenerate.
"""
import math
import sys

FIRST = 128  # characters of the first line of a record


def record(fields):
    """fields: {column (1-based): text}; the record split into its two physical lines."""
    buf = [" "] * 252
    for col, text in fields.items():
        for i, ch in enumerate(text):
            buf[col - 1 + i] = ch
    text = "".join(buf)
    return [text[:FIRST], text[FIRST:].rstrip()]


def num(value, width=8):
    return str(value).rjust(width)


def field(f):
    return 41 + 8 * f


def header(date, line, station, time, block, primary=0):
    f = {1: date, 5: line.rjust(5), 10: station.rjust(6), 19: "HDR", 27: "V", 65: num(time),
         89: num(12), 97: num(40), 105: num(40), 129: num(31.4), 137: num("TX47A"),
         145: num(primary), 225: num(block), 233: num(0), 241: num(0)}
    for k in range(1, 26):  # the unused fields hold zeros, as the console writes them
        f.setdefault(field(k), num(0))
    f[65] = num(time)
    return record(f)


def decay_counts(station, component, code, gain):
    # A half-space response scaled to counts; X is weaker than Z and changes sign late.
    centres = {"V": [3.53e-2 * 1.24 ** k for k in range(20)],
               "H": [8.813e-2 * 1.27 ** k for k in range(20)]}[code]
    tau = 0.9 if station == "  25N" else 0.6
    out = []
    for t in centres:
        v = 4.0e3 * (t / 0.035) ** -0.5 / (1.0 + (t / tau) ** 2.5)
        if component == "X":
            v *= 0.2 * (1.0 - 2.0 * t / (t + 0.4))
        out.append(int(round(v * 52.1 * 2 ** gain / 100.0)))
    return out


def data(line, station, component, code, gain, cycles, time, block, current):
    counts = decay_counts(station, component, code, gain)
    f = {5: line.rjust(5), 10: station.rjust(6), 16: component, 19: "OPR", 27: code,
         29: str(gain), 30: "a", 31: str(cycles).rjust(2), 45: time, 49: num(block),
         233: num(current), 241: num(0)}
    for k, c in enumerate(counts):
        f[field(k + 2)] = num(c)
    return record(f)


def main(path):
    lines = []
    lines += [l.rstrip() for l in record({1: "GEONICS PROTEM 47 DIGITAL RECEIVER  DUMP V4.11", 60: "FILE 3",
                     129: "SURVEY CN-2004 LINE 100  SER 0473"})]
    lines += header("0714", "100", "0N", "0930", 1)
    lines += data("100", "0N", "Z", "V", 3, 10, "0932", 2, 3.1)
    lines += data("100", "0N", "Z", "V", 3, 10, "0932", 3, 3.1)  # repeat, same minute
    lines += data("100", "0N", "X", "V", 4, 10, "0933", 4, 3.1)
    lines += data("100", "0N", "Z", "H", 2, 9, "0934", 5, 3.1)
    lines += [""]
    lines += header("0714", "100", "25N", "0941", 6)
    lines += data("100", "25N", "Z", "V", 3, 10, "0942", 7, 3.0)
    lines += data("100", "25N", "X", "V", 4, 10, "0943", 8, 3.0)
    lines += data("100", "25N", "Z", "H", 2, 9, "0944", 9, 3.0)
    lines += [""]
    lines += header("0714", "100", "50W", "0952", 10)
    lines += data("100", "50W", "Z", "V", 3, 10, "0953", 11, 3.0)
    lines += data("100", "50W", "X", "V", 4, 10, "0954", 12, 3.0)
    lines += data("100", "50W", "Z", "H", 2, 9, "0955", 13, 3.0)
    lines += ["XXXX END OF DUMP", ""]
    with open(path, "w", newline="\r\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "protem_line_100.gx7")
