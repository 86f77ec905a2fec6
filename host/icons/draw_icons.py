#!/usr/bin/env python3
"""Draws the application icon (a red rounded square with a white "Z") as PNGs of 32, 128 and
256 pixels into png/. Pure Python, anti-aliased by supersampling; run it again after a
change and commit the PNGs."""
import os
import struct
import zlib

RED = (0xE2, 0x37, 0x44)
WHITE = (0xFF, 0xFF, 0xFF)
SAMPLES = 4  # supersampling per axis


def inside_rounded_square(x, y, radius):
    # Unit square [0,1]^2 with rounded corners.
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and 0 <= x <= 1 and 0 <= y <= 1


def inside_z(x, y):
    # The letter: a top bar, a bottom bar and a diagonal between them.
    left, right, top, bottom, bar = 0.26, 0.74, 0.24, 0.76, 0.12
    if left <= x <= right and top <= y <= top + bar:
        return True
    if left <= x <= right and bottom - bar <= y <= bottom:
        return True
    if left <= x <= right and top <= y <= bottom:
        # Diagonal band from the top bar's right end to the bottom bar's left end.
        x1, y1, x2, y2 = right - 0.02, top + bar, left + 0.02, bottom - bar
        length = ((x2 - x1) ** 2 + (y2 - y1) ** 2) ** 0.5
        distance = abs((x2 - x1) * (y1 - y) - (x1 - x) * (y2 - y1)) / length
        return distance <= 0.08
    return False


def pixel(size, px, py):
    covered = letter = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) / size
            y = (py + (sy + 0.5) / SAMPLES) / size
            if inside_rounded_square(x, y, 0.2):
                covered += 1
                if inside_z(x, y):
                    letter += 1
    total = SAMPLES * SAMPLES
    if covered == 0:
        return (0, 0, 0, 0)
    mix = letter / covered
    rgb = tuple(round(r * (1 - mix) + w * mix) for r, w in zip(RED, WHITE))
    return rgb + (round(255 * covered / total),)


def png(size):
    rows = b""
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            row.extend(pixel(size, px, py))
        rows += bytes(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for size in (32, 128, 256):
        with open(os.path.join(here, "png", f"{size}x{size}.png"), "wb") as f:
            f.write(png(size))
