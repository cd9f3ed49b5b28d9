#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallora {

struct CivilDate
{
    int year = 1970;
    int month = 1;
    int day = 1;
    auto operator<=>(const CivilDate &) const = default;
};

// Strict "yyyy-MM-dd" with a real calendar day.
std::optional<CivilDate> parseDate(std::string_view text);
std::string formatDate(const CivilDate &d);

// The calendar day in the server's local time zone: documents are dated the day the
// business sees on its own calendar, not the UTC day.
CivilDate localDate(std::int64_t epochSeconds);

// "2025-03-05T10:15:00Z"
std::string isoTimestamp(std::int64_t epochSeconds);
std::optional<std::int64_t> parseIsoTimestamp(std::string_view text);

CivilDate firstOfMonth(const CivilDate &d);
CivilDate previousMonthStart(const CivilDate &d);
CivilDate nextMonthStart(const CivilDate &d);

} // namespace tallora
