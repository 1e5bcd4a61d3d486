#!/usr/bin/env python3
"""Writes examples/line_10000n.raw: a Zonge GDP raw file of line 10000N of the example survey.

One header block, then 20 stations (9550N..10500N every 50 m) with two repeats at 16 Hz and one
at 4 Hz each. The decays follow a uniform half-space response (early time ~ t^-1/2, late time
~ t^-5/2) with 2 % noise and a noise floor. Block 0021 is flagged by the operator and channel 1
of block 0040 is flagged. Re-run to regenerate (the noise is seeded).
"""
import math
import random
import sys

SAMPLES = [1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 5, 6, 7, 9, 11, 15, 19, 23, 29, 36, 47, 58, 72, 92,
           116, 145, 184, 231, 289, 369]
DT = 0.0304e-3  # s per sample at 4 to 32 Hz
RX_DELAY = 3e-6  # s


def centres():
    out, start = [], 0
    for n in SAMPLES:
        out.append((start + n / 2.0) * DT)
        start += n
    return out


def decay(t, station):
    # Half-space step response shape; the late-time level grows towards the conductor at 10100N.
    tau = 1.2e-3 * (1.0 + 0.8 * math.exp(-((station - 10100) / 150.0) ** 2))
    return 2.0e-3 * (t / 1e-5) ** -0.5 / (1.0 + (t / tau) ** 2)


def col(line, c, text):
    """Writes text at 1-based column c of a list of characters."""
    need = c - 1 + len(text)
    if len(line) < need:
        line.extend(" " * (need - len(line)))
    line[c - 1:c - 1 + len(text)] = list(text)
    return line


def fmt(cols):
    line = []
    for c, text in cols:
        col(line, c, text)
    return "".join(line).rstrip()


def main(path):
    rnd = random.Random(10000)
    out = []
    block = 1
    minute = 0

    def type_line(flag=" ", volts=12.6):
        nonlocal minute
        h, m = divmod(9 * 60 + minute, 60)
        minute += 2
        return "TEM V4.1%s 04-07-15 %02d:%02d:%02d %.1fV FXL" % (flag, h, m, rnd.randrange(60), volts)

    out += ["%04d" % block, type_line(),
            fmt([(1, "OPER"), (6, "MOKA"), (11, "Tx ID"), (17, "L1"), (23, "A:"), (27, "  100.0")]),
            fmt([(1, "JOB"), (5, "OG432"), (11, "LINE"), (16, "   10000"), (25, "N")]),
            fmt([(1, "50"), (5, "M:"), (9, "  100.0"), (17, "X:"), (20, "400.0"), (26, "Y:"),
                 (29, "400.0"), (35, "N:"), (37, "  1")]),
            fmt([(1, "TxDly:"), (9, "    0"), (15, "us"), (18, "AntDly:"), (28, "    3"),
                 (34, "AAF:"), (39, "IN")]),
            " 1 TEM-LP   TEM/3 coil low pass  S/N 3181 Pass 0.98",
            "EPROM GDP32 TEM 4.1b",
            ""]
    block += 1
    t = [c for c in centres()]
    for s in range(20):
        station = 9550 + 50 * s
        for rep, freq in enumerate((16, 16, 4)):
            flagged_block = block == 21
            flagged_channel = block == 40
            current = 10.2 + rnd.uniform(-0.15, 0.15)
            out.append("%04d" % block)
            out.append(type_line("X" if flagged_block else " ", 10.8 if block == 50 else 12.6))
            out.append(fmt([(1, "Tx"), (4, "%8d" % 10000), (13, "Rx"), (16, "%8d" % station),
                            (25, "N:"), (27, "OUT")]))
            out.append(fmt([(1, "%-5g" % freq), (7, "N:"), (9, "%6d" % (512 if freq == 16 else 128)),
                            (17, "Cyc"), (22, "I(A):"), (28, "%5.2f" % current),
                            (34, "   30U"), (41, " 3.5U")]))
            vp = decay(t[0], station) * 1e6
            gain = 10 if freq == 16 else 1
            out.append("%s1 Hz %d %.2fU %.3fM %.1f %dI 0.5 %.1fM %.2fK" % (
                " X" if flagged_channel else "  ", station, vp, t[0] * 1e3,
                95.0 + rnd.uniform(-5, 5), gain, rnd.uniform(-20, 20), rnd.uniform(1.5, 3.0)))
            out.append("  Wn  Time     Hz")
            for w, tc in enumerate(t):
                v = decay(tc + RX_DELAY, station) * (1.0 + rnd.gauss(0, 0.02)) + rnd.gauss(0, 2e-9)
                out.append("  %.2fU  %.5g" % (tc * 1e6, v))
            out.append("")
            block += 1
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "line_10000n.raw")
