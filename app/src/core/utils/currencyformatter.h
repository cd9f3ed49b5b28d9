#pragma once

#include "core/utils/number.h"

#include <QString>

namespace tallora {

// The money text of the whole program and its one rounding rule. Built by hand so that the
// operating system's locale never changes what is shown or printed.
class CurrencyFormatter
{
public:
    CurrencyFormatter() = delete;

    // Symbol first with no space, two decimals always. "INR" (exactly) groups the Indian way
    // (₹1,23,45,678.90); every other code groups by three and uses its table symbol, or its own
    // letters when the table lacks it. NaN gives "NaN"; infinities give "₹∞" / "-₹∞".
    static QString format(const Number &amount, const QString &currencyCode = QStringLiteral("INR"));
    static QString format(double amount, const QString &currencyCode = QStringLiteral("INR"));

    // × 100 in the amount's own arithmetic, rounded half away from zero, ÷ 100.0. The product is
    // used as computed, so 1.005 gives 1.0 while 0.125 gives 0.13. Non-finite amounts come back
    // unchanged.
    static double roundToCents(const Number &amount);
    static double roundToCents(double amount);

    // The symbol written for a code: the table's, or the code itself.
    static QString symbolFor(const QString &currencyCode);
};

} // namespace tallora
