#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace tallora::money {

// x*100 in double precision, rounded half away from zero, /100; no epsilon correction,
// so 1.005 gives 1.0 and 0.125 gives 0.13, exactly as the client computes it.
double roundToCents(double amount);

// The cents of a value that roundToCents already produced.
std::int64_t toCents(double roundedAmount);

// Amounts go out as JSON integers when whole, else as doubles with at most two decimals.
nlohmann::json centsToJson(std::int64_t cents);

// Numbers from the client are kept as their JSON text so 18 stays 18 and 18.0 stays 18.0.
std::string numberText(const nlohmann::json &number);
nlohmann::json numberFromText(const std::string &text);
double numberValue(const std::string &text);

} // namespace tallora::money
