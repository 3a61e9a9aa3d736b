#!/usr/bin/env python3
"""Exact-rational model of the x87 extended arithmetic, the sine table, the
orientation matrices and the vector transforms. Reads one case per line on
standard input and prints the model's result for each, in the test's notation.
Every rounding is written out here: 64-bit significands for extended values,
24-bit for single values, nearest with ties to even, with subnormals."""
import sys
from decimal import Decimal, getcontext
from fractions import Fraction

EXT_BITS, EXT_EMIN, EXT_EMAX = 64, -16382, 16383
F32_BITS, F32_EMIN, F32_EMAX = 24, -126, 127


class X:
    """A value of the extended format: a rational with a sign (for zeros), or inf / nan."""
    __slots__ = ("kind", "v", "neg")

    def __init__(self, kind, v=Fraction(0), neg=False):
        self.kind, self.v, self.neg = kind, v, neg


def nan():
    return X("nan")


def floor_log2(q):
    """Largest e with 2^e <= q, for a positive rational q."""
    e = q.numerator.bit_length() - q.denominator.bit_length()
    if Fraction(2) ** e > q:
        e -= 1
    return e


def round_to(q, bits, emin):
    """q > 0 rounded to `bits` significant bits (nearest, ties even), subnormal below emin.
    Returns (n, e): the value is n * 2^(e - bits + 1), with n < 2^bits."""
    e = max(floor_log2(q), emin)
    scaled = q / Fraction(2) ** (e - bits + 1)
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    if n == 1 << bits:
        n >>= 1
        e += 1
    return n, e


def ext_round(q):
    """An exact rational to an extended value."""
    if q == 0:
        return X("num", Fraction(0), False)
    neg = q < 0
    n, e = round_to(abs(q), EXT_BITS, EXT_EMIN)
    if e > EXT_EMAX:
        return X("inf", neg=neg)
    return X("num", (-1 if neg else 1) * n * Fraction(2) ** (e - EXT_BITS + 1), neg)


def mul(a, b):
    if a.kind == "nan" or b.kind == "nan":
        return nan()
    neg = a.neg != b.neg
    if a.kind == "inf" or b.kind == "inf":
        if (a.kind == "num" and a.v == 0) or (b.kind == "num" and b.v == 0):
            return nan()
        return X("inf", neg=neg)
    r = ext_round(a.v * b.v)
    if r.kind == "num" and r.v == 0:
        r.neg = neg  # a product keeps its sign even when it underflows to zero
    return r


def add(a, b):
    if a.kind == "nan" or b.kind == "nan":
        return nan()
    if a.kind == "inf" and b.kind == "inf":
        return X("inf", neg=a.neg) if a.neg == b.neg else nan()
    if a.kind == "inf" or b.kind == "inf":
        return a if a.kind == "inf" else b
    s = a.v + b.v
    if s == 0:
        both_negative_zeros = a.v == 0 and b.v == 0 and a.neg and b.neg
        return X("num", Fraction(0), both_negative_zeros)
    return ext_round(s)


def neg(a):
    return X(a.kind, -a.v, not a.neg)


def sub(a, b):
    return add(a, neg(b))


# Encodings.
def ext_decode(se, m):
    sign, e = se >> 15, se & 0x7FFF
    if e == 0x7FFF:
        return X("nan") if m & ((1 << 63) - 1) else X("inf", neg=bool(sign))
    scale = Fraction(2) ** ((e if e else 1) - 16383 - 63)
    v = m * scale
    return X("num", -v if sign else v, bool(sign))


def ext_encode(x):
    if x.kind == "nan":
        return None
    sign = 0x8000 if x.neg else 0
    if x.kind == "inf":
        return sign | 0x7FFF, 1 << 63
    if x.v == 0:
        return sign, 0
    n, e = round_to(abs(x.v), EXT_BITS, EXT_EMIN)  # exact: already representable
    return (sign | ((e + 16383) if n >> 63 else 0)), n


def f32_decode(b):
    sign, e, m = b >> 31, (b >> 23) & 0xFF, b & 0x7FFFFF
    if e == 0xFF:
        return X("nan") if m else X("inf", neg=bool(sign))
    v = (m if e == 0 else m | (1 << 23)) * Fraction(2) ** ((e if e else 1) - 127 - 23)
    return X("num", -v if sign else v, bool(sign))


def f32_bits(x):
    """An extended value (or exact rational with sign) rounded to single precision."""
    if x.kind == "nan":
        return 0x7FC00000
    sign = 0x80000000 if x.neg else 0
    if x.kind == "inf":
        return sign | 0x7F800000
    if x.v == 0:
        return sign
    n, e = round_to(abs(x.v), F32_BITS, F32_EMIN)
    if e > F32_EMAX:
        return sign | 0x7F800000
    if n >> 23 == 0:
        return sign | n
    return sign | ((e + 127) << 23) | (n & 0x7FFFFF)


def f32_text(x):
    return "nan" if x.kind == "nan" else "%08x" % f32_bits(x)


def single(x):
    return f32_decode(f32_bits(x))


def wide_i32(i):
    return X("num", Fraction(i), i < 0)


def f32_from_i32(i):
    return f32_bits(X("num", Fraction(i), i < 0))


def checked(fbits, mode):
    x = f32_decode(fbits)
    if x.kind != "num":
        return None
    q = abs(x.v)
    n = q.numerator // q.denominator
    if mode == "n":
        rest = q - n
        if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
            n += 1
    if x.neg:
        return None if n > 2 ** 31 else -n
    return None if n >= 2 ** 31 else n


# The sine table, from a high-precision sine (no libm).
def sine(q):
    getcontext().prec = 60
    x = Decimal(q.numerator) / Decimal(q.denominator)
    term, total, k = x, x, 1
    while abs(term) > Decimal(10) ** -55:
        term = -term * x * x / ((2 * k) * (2 * k + 1))
        total += term
        k += 1
    return Fraction(total)


def f64_round(q):
    n, e = round_to(abs(q), 53, -1022)
    v = n * Fraction(2) ** (e - 52)
    return -v if q < 0 else v


TURN = Fraction(0x1921FB4D12D84A, 2 ** 52) * 4  # 0x401921FB4D12D84A: exponent 2, significand 0x1921FB4D12D84A
TABLE = []


def table():
    if not TABLE:
        assert float(TURN) == 6.2831852
        for i in range(2560):
            arg = f64_round(i * TURN) / 2048
            arg = f32_decode(f32_bits(X("num", arg, False))).v
            s = sine(arg)
            TABLE.append(f32_bits(X("num", s, s < 0)))
        TABLE.append(0x3F800000)
    return TABLE


def sc_neg(angle):
    k = (-angle) & 0x7FF
    t = table()
    return f32_decode(t[k]), f32_decode(t[k + 512])


def sc_direct(angle):
    k = angle & 0x7FF
    t = table()
    return f32_decode(t[k]), f32_decode(t[k + 512])


def keep(a, b):
    return mul(a, b)


def rounded(a, b):
    return single(mul(a, b))


def rotate(m, angles, product):
    """m: list of three rows of three X values (single precision)."""
    ax, ay, az = angles
    for axis, angle in ((1, ay), (0, ax), (2, az)):
        s, c = sc_neg(angle)
        for row in m:
            x, y, z = row
            if axis == 0:
                row[1] = single(add(product(y, c), product(z, s)))
                row[2] = single(sub(product(z, c), product(y, s)))
            elif axis == 1:
                row[0] = single(sub(product(x, c), product(z, s)))
                row[2] = single(add(product(z, c), product(x, s)))
            else:
                row[0] = single(add(product(x, c), product(y, s)))
                row[1] = single(sub(product(y, c), product(x, s)))
    return m


def identity():
    one, zero = f32_decode(0x3F800000), f32_decode(0)
    return [[one, zero, zero], [zero, one, zero], [zero, zero, one]]


def closed(angles):
    (s0, c0), (s1, c1), (s2, c2) = (sc_neg(a) for a in angles)
    return [
        [add(mul(mul(s0, s2), s1), mul(c2, c1)), mul(neg(s2), c0), sub(mul(mul(s0, s2), c1), mul(s1, c2))],
        [sub(mul(s2, c1), mul(mul(s0, s1), c2)), mul(c2, c0), sub(mul(neg(s2), s1), mul(mul(c2, s0), c1))],
        [mul(c0, s1), s0, mul(c0, c1)],
    ]


def closed_rounded(angles):
    (s0, c0), (s1, c1), (s2, c2) = (sc_direct(a) for a in angles)
    a, b, c = single(mul(s0, c1)), single(mul(s1, c2)), single(mul(s2, s1))
    return [
        [add(mul(c2, c1), mul(s0, c)), mul(neg(s2), c0), sub(mul(s2, a), b)],
        [sub(mul(s2, c1), mul(s0, b)), mul(c2, c0), sub(neg(c), mul(c2, a))],
        [mul(c0, s1), s0, mul(c0, c1)],
    ]


def matrix_bits(m):
    return " ".join(f32_text(v) for row in m for v in row)


def read_matrix(tokens):
    v = [f32_decode(int(t, 16)) for t in tokens[:9]]
    return [v[0:3], v[3:6], v[6:9]]


def dot(row, p):
    return single(add(add(mul(row[0], p[0]), mul(row[1], p[1])), mul(row[2], p[2])))


def ints(values):
    return " ".join(str(v) for v in values)


def nearest(x):
    return checked(f32_bits(x), "n")


def case(tokens):
    op, a = tokens[0], tokens[1:]
    if op in ("mul", "add"):
        x = ext_decode(int(a[0], 16), int(a[1], 16))
        y = ext_decode(int(a[2], 16), int(a[3], 16))
        r = mul(x, y) if op == "mul" else add(x, y)
        enc = ext_encode(r)
        return "nan" if enc is None else "%04x %016x" % enc
    if op == "narrow":
        return f32_text(ext_decode(int(a[0], 16), int(a[1], 16)))
    if op == "i2f":
        return "%08x" % f32_from_i32(int(a[0]))
    if op == "fmul":
        return f32_text(mul(f32_decode(int(a[0], 16)), f32_decode(int(a[1], 16))))
    if op == "cvt":
        r = checked(int(a[1], 16), a[0])
        return "x" if r is None else str(r)
    if op == "table":
        return "%08x" % table()[int(a[0])]
    if op == "mat":
        angles = [int(t) for t in a[1:4]]
        kind = a[0]
        if kind == "closed":
            m = closed(angles)
        elif kind == "closedr":
            m = closed_rounded(angles)
        else:
            m = read_matrix(a[4:13])
            rotate(m, angles, keep if kind == "kept" else rounded)
        return matrix_bits(m)
    if op == "amt":
        m = read_matrix(a[1:10])
        if a[0] == "1":
            m = [[m[0][i], m[1][i], m[2][i]] for i in range(3)]
        p = [single(wide_i32(int(t))) for t in a[10:13]]
        out = []
        for row in m:
            r = nearest(dot(row, p))
            if r is None:
                return "x"
            out.append(r)
        return ints(out)
    if op in ("ast", "amp"):
        m = read_matrix(a[0:9])
        pt = [f32_decode(int(t, 16)) for t in a[9:12]]
        if any(v.kind != "num" for v in pt):
            return "x"
        t = [dot(row, pt) for row in m]
        if any(v.kind != "num" for v in t):
            return "x"
        if op == "ast":
            return " ".join(f32_text(v) for v in t)
        out = []
        for i in range(3):
            r = nearest(add(wide_i32(int(a[12 + i])), t[i]))
            if r is None:
                return "x"
            out.append(r)
        return ints(out)
    if op == "off":
        x, z = single(wide_i32(int(a[0]))), single(wide_i32(int(a[1])))
        s, c = sc_neg(int(a[2]))
        out = []
        for v in (add(mul(x, c), mul(z, s)), sub(mul(z, c), mul(x, s))):
            r = nearest(v)
            if r is None:
                return "x"
            out.append(r)
        return ints(out)
    if op == "fwd":
        pt = [int(t) for t in a[0:3]]
        s, c = sc_neg(int(a[3]))
        d = wide_i32(int(a[4]))
        out = list(pt)
        for axis, f in ((0, s), (2, c)):
            r = checked(f32_bits(add(mul(d, f), single(wide_i32(pt[axis])))), "z")
            if r is None:
                return "x"
            out[axis] = r
        return ints(out)
    if op == "q8":
        out = []
        for t in a[0:3]:
            r = checked(f32_bits(mul(f32_decode(int(t, 16)), f32_decode(0x43800000))), "n")
            if r is None:
                return "x"
            out.append(r)
        return ints(out)
    raise ValueError("unknown case " + op)


def main():
    for line in sys.stdin:
        tokens = line.split()
        if tokens:
            print(case(tokens))


if __name__ == "__main__":
    main()
