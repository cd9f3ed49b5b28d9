/*
 * Rounds amounts to cents and converts between cents, JSON numbers and the JSON text kept for
 * numbers sent by the client.
 */
#include "core/money.h"

#include <cmath>
#include <cstdlib>

namespace tallora::money {

double roundToCents(double amount)
{
    return static_cast<double>(std::llround(amount * 100.0)) / 100.0;
}

std::int64_t toCents(double roundedAmount)
{
    return std::llround(roundedAmount * 100.0);
}

nlohmann::json centsToJson(std::int64_t cents)
{
    // Whole amounts become integers and others become doubles: 1500 gives 15, 1550 gives 15.5.
    if (cents % 100 == 0)
        return cents / 100;
    return static_cast<double>(cents) / 100.0;
}

std::string numberText(const nlohmann::json &number)
{
    return number.dump();
}

nlohmann::json numberFromText(const std::string &text)
{
    // Text without '.', 'e' or 'E' is read as an integer, so "18" gives 18 and "18.0" gives 18.0.
    if (text.find_first_of(".eE") == std::string::npos)
        return std::strtoll(text.c_str(), nullptr, 10);
    return std::strtod(text.c_str(), nullptr);
}

double numberValue(const std::string &text)
{
    return std::strtod(text.c_str(), nullptr);
}

} // namespace tallora::money
