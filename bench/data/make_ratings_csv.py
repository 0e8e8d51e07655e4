#!/usr/bin/env python3
"""Writes a large ratings CSV for the benchmark of vornfit prepare: a header
R1,R2,... and one row of categories per case, simulated from a located
latent class model with a normal ogive (seeded, so the file is always the
same). The default is 4.4 million cases of 6 raters with 3 categories,
about 50 MB; whole patterns are drawn from their mixture probabilities, so
writing the file takes seconds.
    make_ratings_csv.py OUT [cases] [raters] [categories] [seed]"""
import itertools
import random
import sys
from statistics import NormalDist

out = sys.argv[1]
defaults = [4400000, 6, 3, 20261224]
cases, raters, cats, seed = [int(a) for a in sys.argv[2:]] + defaults[len(sys.argv) - 2:]
rng = random.Random(seed)
phi = NormalDist().cdf
locations = [-1.5, 0.0, 1.5]
weights = [0.3, 0.4, 0.3]
alphas = [0.9 + 0.1 * i for i in range(raters)]
cuts = [[-1.2 + 2.4 * j / max(cats - 2, 1) + 0.1 * (i % 3) for j in range(cats - 1)] for i in range(raters)]


def category_probabilities(i, location):
    above = [1.0] + [1.0 - phi((t - location) * alphas[i]) for t in cuts[i]] + [0.0]
    return [above[j] - above[j + 1] for j in range(cats)]


patterns = list(itertools.product(range(1, cats + 1), repeat=raters))
chance = [0.0] * len(patterns)
for loc, w in zip(locations, weights):
    p = [category_probabilities(i, loc) for i in range(raters)]
    for k, x in enumerate(patterns):
        q = w
        for i, cat in enumerate(x):
            q *= p[i][cat - 1]
        chance[k] += q
rows = [",".join(map(str, x)) for x in patterns]

with open(out, "w") as f:
    f.write(",".join(f"R{i + 1}" for i in range(raters)) + "\n")
    block = 100000
    for start in range(0, cases, block):
        drawn = rng.choices(rows, weights=chance, k=min(block, cases - start))
        f.write("\n".join(drawn) + "\n")
