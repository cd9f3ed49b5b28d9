/*
 * Turns amounts into money text without consulting any locale. symbolFor looks the code up in a
 * fixed table, groupDigits inserts commas the Indian or the Western way, and assemble joins sign,
 * symbol, grouped digits and two cent digits. Integer Numbers keep their exact 64-bit digits and
 * zero cents. Other amounts take the double path, which splits off the cents and carries a rounded
 * 100 into the whole part. roundToCents applies the same half-away-from-zero rule to a value
 * instead of to text.
 */
#include "core/utils/currencyformatter.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tallora {

namespace {

struct CurrencySymbol
{
    const char16_t *code;
    const char16_t *symbol;
};

// The currencies that settings offers; codes are matched exactly as stored.
constexpr CurrencySymbol kSymbols[] = {
    {u"INR", u"\u20B9"}, {u"USD", u"$"},     {u"EUR", u"\u20AC"},  {u"GBP", u"\u00A3"},
    {u"AED", u"dh"},     {u"SGD", u"$"},     {u"AUD", u"$"},       {u"CAD", u"$"},
    {u"JPY", u"\u00A5"}, {u"CNY", u"\u00A5"}, {u"CHF", u"CHF"},    {u"HKD", u"$"},
    {u"NZD", u"$"},      {u"ZAR", u"R"},     {u"SAR", u"Riyal"},   {u"QAR", u"Riyal"},
    {u"KWD", u"din"},    {u"BHD", u"din"},   {u"OMR", u"Rial"},    {u"MYR", u"RM"},
    {u"THB", u"\u0E3F"}, {u"IDR", u"Rp"},    {u"PHP", u"\u20B1"},  {u"VND", u"\u20AB"},
    {u"PKR", u"Rs"},     {u"BDT", u"\u09F3"}, {u"LKR", u"Rs"},     {u"NPR", u"Rs"},
    {u"EGP", u"E\u00A3"}, {u"NGN", u"\u20A6"}, {u"KES", u"Ksh"},   {u"BRL", u"R$"},
    {u"MXN", u"$"},      {u"SEK", u"kr"},    {u"NOK", u"kr"},      {u"DKK", u"kr"},
    {u"PLN", u"z\u0142"}, {u"TRY", u"TL"},   {u"RUB", u"\u20BD"},  {u"KRW", u"\u20A9"},
};

// Worked example: "12345678" with indian set gives 1,23,45,678, since a comma goes in wherever 7,
// 5 or 3 digits remain. Western grouping turns "1234567" into 1,234,567, with commas where 6 and 3
// digits remain.
QString groupDigits(const std::string &digits, bool indian)
{
    QString out;
    const auto count = static_cast<qsizetype>(digits.size());
    out.reserve(count + count / 2);
    // Indian grouping: the last three digits, then pairs; Western: threes throughout.
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype remaining = count - i;
        if (i > 0) {
            const bool boundary = indian ? (remaining == 3 || (remaining > 3 && (remaining - 3) % 2 == 0))
                                         : remaining % 3 == 0;
            if (boundary)
                out.append(QLatin1Char(','));
        }
        out.append(QLatin1Char(digits[static_cast<size_t>(i)]));
    }
    return out;
}

std::string digitsOf(quint64 value)
{
    return std::to_string(value);
}

// Exact decimal digits of a whole, non-negative double of any magnitude.
std::string digitsOfWholeDouble(double whole)
{
    // Below 2^64 the whole value fits quint64 exactly. Larger whole doubles are written by
    // to_chars in fixed form, which needs at most 309 digits, so 400 chars are enough.
    if (whole < 18446744073709551616.0)
        return digitsOf(static_cast<quint64>(whole));
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, whole,
                                      std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
}

QString assemble(bool negative, const QString &currencyCode, const std::string &integerDigits,
                 int cents)
{
    // Only the exact code "INR" switches the grouping. cents must lie in 0 to 99 for the two digit
    // characters below to be correct.
    const bool indian = currencyCode == QLatin1String("INR");
    QString text;
    if (negative)
        text.append(QLatin1Char('-'));
    text.append(CurrencyFormatter::symbolFor(currencyCode));
    text.append(groupDigits(integerDigits, indian));
    text.append(QLatin1Char('.'));
    text.append(QLatin1Char(static_cast<char>('0' + cents / 10)));
    text.append(QLatin1Char(static_cast<char>('0' + cents % 10)));
    return text;
}

} // namespace

QString CurrencyFormatter::symbolFor(const QString &currencyCode)
{
    for (const auto &entry : kSymbols) {
        // The match is exact and case-sensitive. A code missing from the table comes back as its
        // own letters, so "XYZ" gives XYZ1,000.00.
        if (currencyCode == QStringView(entry.code))
            return QString::fromUtf16(entry.symbol);
    }
    return currencyCode;
}

QString CurrencyFormatter::format(const Number &amount, const QString &currencyCode)
{
    // A non-integer Number is formatted through its double, cents included.
    if (!amount.isInteger())
        return format(amount.toDouble(), currencyCode);
    const qint64 value = amount.toInteger();
    // Negating through unsigned keeps the lowest 64-bit value correct.
    const quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value)
                                        : static_cast<quint64>(value);
    return assemble(value < 0, currencyCode, digitsOf(magnitude), 0);
}

QString CurrencyFormatter::format(double amount, const QString &currencyCode)
{
    if (std::isnan(amount))
        return QStringLiteral("NaN");
    // The sign is taken before rounding, so -0.001 and -0.0 keep their minus.
    const bool negative = std::signbit(amount);
    if (std::isinf(amount))
        return (negative ? QStringLiteral("-") : QString()) + symbolFor(currencyCode)
               + QChar(0x221E);

    const double magnitude = std::fabs(amount);
    double whole = std::trunc(magnitude);
    // std::round rounds halves away from zero.
    auto cents = static_cast<int>(std::round((magnitude - whole) * 100.0));
    if (cents == 100) {
        whole += 1.0;
        cents = 0;
    }
    return assemble(negative, currencyCode, digitsOfWholeDouble(whole), cents);
}

double CurrencyFormatter::roundToCents(const Number &amount)
{
    if (!amount.isInteger())
        return roundToCents(amount.toDouble());
    qint64 product = 0;
    // An integer whose product with 100 would overflow qint64 is rounded through its double
    // instead.
    if (__builtin_mul_overflow(amount.toInteger(), qint64(100), &product))
        return roundToCents(amount.toDouble());
    return static_cast<double>(product) / 100.0;
}

double CurrencyFormatter::roundToCents(double amount)
{
    if (!std::isfinite(amount))
        return amount;
    return std::round(amount * 100.0) / 100.0;
}

} // namespace tallora
