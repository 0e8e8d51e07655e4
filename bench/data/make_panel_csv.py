#!/usr/bin/env python3
"""Writes a large panel's ratings CSV for the benchmark of the whole fit
command: a header R1,R2,... and one row per case, simulated from 2 located
classes (-1 and 1, equal weights) with a normal ogive, each rater its own
thresholds, and each rating missing with probability `missing` (seeded, so
the file is always the same). The default is 200 raters x 5,000 cases, 5
categories and 20% missing, as BM_LargePanel has them.
    make_panel_csv.py OUT [raters] [cases] [categories] [missing] [seed]"""
import random
import sys

out = sys.argv[1]
defaults = [200, 5000, 5, 0.2, 11]
given = sys.argv[2:]
raters, cases, cats = [int(a) for a in given[:3]] + defaults[len(given[:3]):3]
missing = float(given[3]) if len(given) > 3 else defaults[3]
seed = int(given[4]) if len(given) > 4 else defaults[4]
rng = random.Random(seed)
thresholds = [[-1.2 + 2.4 * j / max(cats - 2, 1) + rng.uniform(-0.3, 0.3) for j in range(cats - 1)] for _ in range(raters)]
with open(out, "w") as f:
    f.write(",".join(f"R{i + 1}" for i in range(raters)) + "\n")
    for _ in range(cases):
        location = -1 if rng.random() < 0.5 else 1
        row = []
        for t in thresholds:
            if rng.random() < missing:
                row.append("")
                continue
            z = location + rng.gauss(0, 1)
            row.append(str(1 + sum(z > x for x in t)))
        f.write(",".join(row) + "\n")
