/*
 * Moves dates between "yyyy-MM-dd" text, CivilDate values and epoch seconds. parseDate is the
 * strict check that parseIsoTimestamp reuses for its date half, and the day count since 1970 then
 * turns the checked date into seconds. localDate reads the server's local zone, while isoTimestamp
 * and parseIsoTimestamp work in UTC, so the two kinds of result are not interchangeable.
 */
#include "core/dates.h"

#include <cstdio>
#include <ctime>

namespace tallora {

namespace {

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool digits(std::string_view s, std::size_t from, std::size_t count, int &out)
{
    // Fails on a non-digit or on running past the end of s. On failure out holds only the digits
    // read so far.
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 (Howard Hinnant's civil algorithm).
std::int64_t daysFromCivil(int y, int m, int d)
{
    // Counts years from March so the leap day falls at the end of a year. For 2000-03-01: era 5,
    // yoe 0 and doy 0 give 5*146097 - 719468 = 11017 days.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

} // namespace

std::optional<CivilDate> parseDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    CivilDate d;
    if (!digits(text, 0, 4, d.year) || !digits(text, 5, 2, d.month) || !digits(text, 8, 2, d.day))
        return std::nullopt;
    // The day is checked against the real month length, so 2023-02-29 is refused while 2024-02-29
    // passes.
    if (d.year < 1900 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1
        || d.day > daysInMonth(d.year, d.month))
        return std::nullopt;
    return d;
}

std::string formatDate(const CivilDate &d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

CivilDate localDate(std::int64_t epochSeconds)
{
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string isoTimestamp(std::int64_t epochSeconds)
{
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::optional<std::int64_t> parseIsoTimestamp(std::string_view s)
{
    // yyyy-MM-ddTHH:mm:ssZ only: the form this server writes.
    if (s.size() != 20 || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
        return std::nullopt;
    auto date = parseDate(s.substr(0, 10));
    int h = 0, mi = 0, se = 0;
    // se may be 60. It simply adds 60 seconds, which lands on the first second of the next minute.
    if (!date || !digits(s, 11, 2, h) || !digits(s, 14, 2, mi) || !digits(s, 17, 2, se) || h > 23
        || mi > 59 || se > 60)
        return std::nullopt;
    return daysFromCivil(date->year, date->month, date->day) * 86400 + h * 3600 + mi * 60 + se;
}

CivilDate firstOfMonth(const CivilDate &d)
{
    return {d.year, d.month, 1};
}

CivilDate previousMonthStart(const CivilDate &d)
{
    // January wraps to December of the previous year, e.g. 2025-01-15 gives 2024-12-01.
    return d.month == 1 ? CivilDate{d.year - 1, 12, 1} : CivilDate{d.year, d.month - 1, 1};
}

CivilDate nextMonthStart(const CivilDate &d)
{
    return d.month == 12 ? CivilDate{d.year + 1, 1, 1} : CivilDate{d.year, d.month + 1, 1};
}

} // namespace tallora
