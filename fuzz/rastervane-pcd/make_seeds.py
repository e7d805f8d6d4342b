#!/usr/bin/python3
# Writes the seed corpus of the Photo-CD fuzz target (fuzz/corpus/rastervane-pcd), in the
# target's input form: a selector byte, the first two sectors of the file, then row pairs.
# Each laid-out seed carries a few row pairs only; the target fills up the rest with zeros.
import os
import sys

SECTOR = 0x800
HEADER = 2 * SECTOR
WIDTHS = {0: 192, 1: 384, 2: 768}  # selector -> image width


def header(orientation):
    h = bytearray(HEADER)
    h[0x800:0x807] = b"PCD_IPI"
    h[0xE02] = orientation
    return bytes(h)


def row_pairs(width, pairs):
    out = bytearray()
    for pair in range(pairs):
        for row in range(2):
            out += bytes((x + 3 * (2 * pair + row)) % 256 for x in range(width))      # luma
        out += bytes((156 + x // 8 - pair) % 256 for x in range(width // 2))          # C1
        out += bytes((137 - x // 8 + 2 * pair) % 256 for x in range(width // 2))     # C2
    return bytes(out)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "base16.pcd": bytes([0]) + header(0) + row_pairs(192, 4),
        "base4-turned-left.pcd": bytes([1]) + header(1) + row_pairs(384, 2),
        "base-turned-right.pcd": bytes([2]) + header(3) + row_pairs(768, 1),
        # Taken as it is: a file that ends after its header, at every resolution.
        "raw-header-only.pcd": bytes([3]) + header(2),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "corpus", "rastervane-pcd"))
