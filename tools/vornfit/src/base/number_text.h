// Numbers as vornfit's tables and CSV files write them.
#pragma once

#include <string>
#include <vector>

namespace vornfit {

// With a fixed number of decimals, as printf's %.*f.
std::string fixed(double v, int decimals);

// As fixed when that takes at most `width` characters, else in exponent form
// with as many digits as fit: a degenerate fit's X2 can have 75 digits,
// which no column of a table holds.
std::string fixed_within(double v, int decimals, int width);

// A bootstrap p-value of B replicates, with 3 decimals; at its floor
// 1 / (B + 1), where no replicate reached the observed statistic, as
// "<= " and the floor rounded up to 2 significant digits ("<= 0.02" for
// B = 49): the test says no more than that.
std::string bootstrap_p_text(double p, int replicates);

// A count such as the degrees of freedom, held in a double: every digit
// while the double holds the count exactly (up to 2^53), else 7 significant
// digits with an exponent, as NCAT^NITEM of many raters is no exact count.
std::string count_text(double v);

// "1 class", "3 classes": n with the word for one or for many.
std::string counted(long n, const std::string& one, const std::string& many);

// The names one after another, `separator` between them.
std::string joined(const std::vector<std::string>& names, const std::string& separator);

// The fewest digits that read back as the same double.
std::string shortest(double v);

}  // namespace vornfit
