#!/usr/bin/env python3
"""An independent model of the script machine's formula and condition rules.

Reads one case per line from standard input and writes one result per line:
  F first op b op b ...        -> "value N" or "error TEXT"
  C l cmp r conj l cmp r conj  -> "true", "false" or "error TEXT"
"""
import sys

MASK = 0xFFFFFFFF


def signed(x):
    x &= MASK
    return x - (1 << 32) if x & 0x80000000 else x


def apply(code, a, b):
    if code == 1:
        return signed(a + b)
    if code == 2:
        return signed(a - b)
    if code == 3:
        return signed(a * b)
    if code == 4:
        if b & MASK == 0:
            raise ValueError("VREL division by zero")
        return signed((a & MASK) // (b & MASK))
    if code == 5:
        return signed((a & MASK) << (b & 31))
    if code == 6:
        return a >> (b & 31)  # Python's shift of a negative number fills with the sign
    if code == 7:
        return signed((a & MASK) & (b & MASK))
    if code == 8:
        return signed((a & MASK) | (b & MASK))
    if code == 9:
        return signed((a & MASK) ^ (b & MASK))
    raise ValueError("invalid formula operator %d" % code)


def formula(numbers):
    acc = numbers[0]
    rest = numbers[1:]
    for i in range(0, len(rest), 2):
        acc = apply(rest[i], acc, rest[i + 1])
    return "value %d" % acc


def compare(code, l, r):
    if code == 0:
        return l == r
    if code == 1:
        return l != r
    if code == 2:
        return l < r
    if code == 3:
        return l > r
    if code == 4:
        return l <= r
    if code == 5:
        return l >= r
    raise ValueError("invalid comparison %d" % code)


def conditions(numbers):
    quads = [numbers[i:i + 4] for i in range(0, len(numbers), 4)]
    if not quads:
        raise ValueError("condition list absent")
    acc = None
    for k, (l, cmp, r, _conj) in enumerate(quads):
        result = compare(cmp, l, r)
        if k == 0:
            acc = result
            continue
        link = quads[k - 1][3]
        if link == 1:
            acc = acc and result
        elif link == 2:
            acc = acc or result
        else:
            raise ValueError("invalid conjunction %d" % link)
    if quads[-1][3] != 0:
        raise ValueError("condition list is not terminated")
    return "true" if acc else "false"


def main():
    out = []
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        numbers = [int(p) for p in parts[1:]]
        try:
            out.append(formula(numbers) if parts[0] == "F" else conditions(numbers))
        except ValueError as e:
            out.append("error %s" % e)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
