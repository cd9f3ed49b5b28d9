#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tallora {

// Dates as the service sends and expects them, and as screens show them. English month names
// are fixed here; the operating system's locale is never consulted.
class DateFormatter
{
public:
    DateFormatter() = delete;

    // "yyyy-MM-dd" from the date's own fields, year padded to four digits. An invalid date
    // gives an empty text.
    static QString toApiDate(const QDate &date);

    // ISO 8601 calendar dates and date-times: "2025-03-05", "2025-03-05 10:15",
    // "2025-03-05T10:15:00", "2025-03-05T10:15:00.000Z", "2025-03-05T10:15:00+05:30".
    // Without a zone: a local date-time with exactly the written fields. With "Z" or an offset:
    // the same instant in UTC. A null or empty text, another shape or an impossible date or time
    // (2025-13-01, 2025-02-30, 24:00) gives nothing; never throws. A null QString counts as absent.
    static std::optional<QDateTime> parse(const QString &text);
    static std::optional<QDateTime> parse(const std::optional<QString> &text);
    static std::optional<QDateTime> parse(const char *text);

    // "d MMM yyyy" ("5 Mar 2025") of the parsed value's own fields, so a UTC date-time shows
    // its UTC calendar date; "—" when absent or unreadable.
    static QString display(const QString &text);
    static QString display(const std::optional<QString> &text);
    static QString display(const char *text);
    // The same form for a value already held; "—" when invalid.
    static QString display(const QDate &date);
    static QString display(const QDateTime &dateTime);

    // "—" (em dash), shown for a missing or unreadable date.
    static QString missingText();
};

} // namespace tallora
