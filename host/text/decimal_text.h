// Locale-independent number texts for tickets and logs.
#pragma once

#include <string>

namespace zk {

// `decimals` fixed decimals, rounded to nearest with exact binary ties going to the even digit
// (12.5 -> "12", 13.5 -> "14", 0.125 -> "0.12"); a leading minus for negatives (not for a negative
// zero); no grouping.
std::string fixed_decimals(double value, int decimals);

// Shortest decimal text that reads back as the same double, never in exponent form:
// 150.0 -> "150", 157.5 -> "157.5", 0.1 -> "0.1".
std::string shortest_decimal(double value);

}  // namespace zk
