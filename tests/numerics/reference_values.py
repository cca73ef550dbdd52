#!/usr/bin/env python3
"""Reference values of the special functions, computed with mpmath at 40
digits, printed as the C++ tables of special_functions_accuracy_test.cpp.

Run: python3 tests/numerics/reference_values.py > /tmp/tables.inc
"""
import mpmath as mp

mp.mp.dps = 40


def num(v):
    return mp.nstr(mp.mpf(v), 20, min_fixed=-30, max_fixed=30)


def table(name, rows):
    print("const Reference %s[] = {" % name)
    for args, value in rows:
        print("    {{%s}, %s}," % (", ".join(num(a) for a in args), num(value)))
    print("};")


erf_points = [0.1, 0.5, 1.0, 1.25, 1.5, 1.5000001, 1.7, 2.0, 2.5, 3.0]
table("kErf", [((x,), mp.erf(x)) for x in erf_points + [-0.7, -2.2]])
table("kErfcTail", [((x,), mp.erfc(x)) for x in [3.5, 4.0, 5.0, 7.0, 10.0, 20.0]])
table("kErfcxTail", [((x,), mp.exp(mp.mpf(x) ** 2) * mp.erfc(x)) for x in [3.5, 10.0, 30.0, 1e3]])
table("kErfInv", [((y,), mp.erfinv(y)) for y in [0.1, 0.5, 0.69, 0.7, 0.9, 0.999, -0.3, -0.95]])
table("kGammaLow", [((x,), mp.gamma(x)) for x in [1.0, 1.5, 2.5, 3.3, 5.5, 7.25, 9.9, 11.9]])
table("kGammaBelowOne", [((x,), mp.gamma(x)) for x in [1e-300, 1e-20, 1e-10, 1e-5, 0.1, 0.7, 0.99]])
table("kGammaHigh", [((x,), mp.gamma(x)) for x in [12.5, 20.5, 50.3, 100.7, 150.2, 170.5, -0.5, -2.5, 0.3]])
table("kGammaLn", [((x,), mp.loggamma(x)) for x in [0.1, 0.5, 3.0, 10.0, 100.0, 1000.0, 1e5]])
table("kGammaInc", [((a, x), mp.gammainc(a, 0, x, regularized=True))
                    for a, x in [(0.5, 0.2), (2.0, 1.0), (2.0, 5.0), (10.0, 8.0), (3.5, 20.0), (50.0, 45.0)]])
table("kBetaInc", [((x, a, b), mp.betainc(a, b, 0, x, regularized=True))
                   for x, a, b in [(0.2, 2.0, 3.0), (0.5, 0.5, 0.5), (0.9, 5.0, 1.5), (0.3, 10.0, 20.0)]])
table("kEllipK", [((m,), mp.ellipk(m)) for m in [0.0, 0.1, 0.5, 0.9, 0.99]])
table("kEllipE", [((m,), mp.ellipe(m)) for m in [0.0, 0.1, 0.5, 0.9, 0.99]])
fe_points = [(0.3, 0.5), (1.2, 0.9), (-0.7, 0.3), (3.0, 0.5), (10.0, 0.5), (0.3, 2.0), (0.3, -1.0), (1.0, -3.0)]
table("kEllipF", [((p, m), mp.ellipf(p, m)) for p, m in fe_points])
table("kEllipEIncomplete", [((p, m), mp.ellipe(p, m)) for p, m in fe_points])
sn_points = [(0.5, 0.3), (1.0, 0.5), (2.0, 0.9), (-1.5, 0.7), (10.0, 0.2)]
table("kJacobiSn", [((u, m), mp.ellipfun('sn', u, m=m)) for u, m in sn_points])
table("kJacobiCn", [((u, m), mp.ellipfun('cn', u, m=m)) for u, m in sn_points])
table("kJacobiDn", [((u, m), mp.ellipfun('dn', u, m=m)) for u, m in sn_points])
table("kDilog", [((x,), -mp.polylog(2, 1 - mp.mpf(x))) for x in [0.1, 0.25, 0.5, 0.75, 1.5, 2.0, 10.0, 1e3]])
