#pragma once
#include <QVariant>
#include <optional>

// Numbers as the settings files hold them. Hand-edited or imported files may hold anything, and
// the pages read them with script rules ("12", 12, " 12 ", "12.7", "0x0c" are numbers; "", "abc",
// lists and flags are not), so these follow the same rules: what the window accepted as a number
// before, the models accept now.
namespace StoredNumber {

// The number a text or number setting holds (the script Number() of it), or nothing.
std::optional<double> of(const QVariant &value);

// A whole number from a setting (truncated toward zero), or fallback when it holds none.
std::optional<double> toInt(const QVariant &value, std::optional<double> fallback = std::nullopt);

// n within [lo, hi], as an int (a huge value lands on a bound instead of overflowing).
int clamp(double n, int lo, int hi);

}  // namespace StoredNumber
