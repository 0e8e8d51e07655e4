#!/usr/bin/env python3
"""Writes large_design/INPUT and large_design/DATA: 10 raters, 6 categories,
5 located classes, the 1000 most frequent rating patterns of 100000 cases
simulated from a normal-ogive model (seeded, so the files are always the
same). Run from bench/data."""
import random
from statistics import NormalDist

ITEMS, CATS, CLASSES, PATTERNS = 10, 6, 5, 1000
rng = random.Random(20261223)
phi = NormalDist().cdf
locations = [-2.0, -1.0, 0.0, 1.0, 2.0]
weights = [0.15, 0.25, 0.25, 0.2, 0.15]
alphas = [0.8 + 0.05 * i for i in range(ITEMS)]
thresholds = [[-1.8 + 0.9 * j + 0.1 * (i % 3) for j in range(CATS - 1)] for i in range(ITEMS)]

counts = {}
for _ in range(100000):
    c = rng.choices(range(CLASSES), weights)[0]
    pattern = []
    for i in range(ITEMS):
        u = rng.random()
        cat = 1 + sum(u > phi((t - locations[c]) * alphas[i]) for t in thresholds[i])
        pattern.append(cat)
    counts[tuple(pattern)] = counts.get(tuple(pattern), 0) + 1
# The most frequent patterns, in the order they first occurred.
kept = set(sorted(counts, key=lambda p: -counts[p])[:PATTERNS])
cells = [(p, n) for p, n in counts.items() if p in kept]

with open("large_design/DATA", "w") as f:
    f.write(f"{len(cells)}\n")
    for pattern, n in cells:
        f.write(" ".join(map(str, pattern)) + f" {n}\n")

lines = ["Synthetic 10 raters, 6 categories, 5 located classes", "1000000"]
lines += [f"{v:4d}" for v in (0, CLASSES, CATS, ITEMS, 1, 0, 0, 0, 1, 1, 1)]
lines += [f"{0:4d}"] * 10
start = [-1.5, -0.5, 0.5, 1.5, 2.5] + [1.0] * CLASSES + [1.0] * ITEMS
start += [t for row in thresholds for t in [v + 0.2 for v in row]]
lines += [f"{v:10.2f}" for v in start]
with open("large_design/INPUT", "w") as f:
    f.write("\n".join(lines) + "\n")
