/*
 * Reads ISO 8601 dates and date-times with one fixed regular expression, and writes dates in two
 * fixed shapes: the service's yyyy-MM-dd and the screens' d MMM yyyy. parse checks the shape
 * first, then builds a QDate and a QTime from the captured groups and lets their validity reject
 * impossible values. A zone turns the result into the same instant in UTC. The text, optional and
 * C-string overloads of parse and display only screen out absence and forward, and every display
 * path ends in the QDate form or in missingText.
 */
#include "core/utils/dateformatter.h"

#include <QRegularExpression>

namespace tallora {

namespace {

// Built once and shared. Groups 1 to 3 are year, month and day, groups 4 to 7 are hour, minute,
// second and fraction, and group 8 is the zone.
const QRegularExpression &isoPattern()
{
    // ASCII digits only, and \z rather than $ so a trailing newline is refused.
    // Date, then optionally a time (seconds and fraction optional), then optionally a zone,
    // which is only allowed after a time.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2}))"
        R"((?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]{1,9}))?)?)"
        R"((Z|z|[+-][0-9]{2}(?::?[0-9]{2})?)?)?\z)"));
    return pattern;
}

QString fourDigitYear(int year)
{
    // Zero-pads to four digits, so year 99 gives "0099".
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

} // namespace

QString DateFormatter::toApiDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(fourDigitYear(date.year()))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDateTime> DateFormatter::parse(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch match = isoPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;

    // The pattern lets any two digits through, so QDate does the real check and rejects dates such
    // as 2025-02-30.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;

    QTime time(0, 0);
    if (match.hasCaptured(4)) {
        const int hour = match.captured(4).toInt();
        const int minute = match.captured(5).toInt();
        const int second = match.hasCaptured(6) ? match.captured(6).toInt() : 0;
        // Only millisecond precision is kept; further digits are dropped.
        const int millisecond = match.hasCaptured(7)
                                    ? match.captured(7).leftJustified(3, QLatin1Char('0'), true).toInt()
                                    : 0;
        // QTime rejects an hour of 24 or a minute or second of 60. The fraction was padded or cut
        // to three digits above, so "5" gives 500 ms and "123456" gives 123 ms.
        time = QTime(hour, minute, second, millisecond);
        if (!time.isValid())
            return std::nullopt;
    }

    if (!match.hasCaptured(8))
        return QDateTime(date, time, Qt::LocalTime);

    const QString zone = match.captured(8);
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        // The zone may be written "+05", "+0530" or "+05:30". With the sign and colon removed, two
        // or four digits are left.
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    // The written time is local to the offset, so the offset is taken away: 10:15+05:30 gives
    // 04:45 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

std::optional<QDateTime> DateFormatter::parse(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return parse(*text);
}

std::optional<QDateTime> DateFormatter::parse(const char *text)
{
    if (!text)
        return std::nullopt;
    return parse(QString::fromUtf8(text));
}

QString DateFormatter::display(const QString &text)
{
    const auto parsed = parse(text);
    if (!parsed)
        return missingText();
    return display(*parsed);
}

QString DateFormatter::display(const std::optional<QString> &text)
{
    if (!text)
        return missingText();
    return display(*text);
}

QString DateFormatter::display(const char *text)
{
    if (!text)
        return missingText();
    return display(QString::fromUtf8(text));
}

QString DateFormatter::display(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return missingText();
    // date() gives the fields in the value's own time spec: UTC stays UTC.
    return display(dateTime.date());
}

QString DateFormatter::display(const QDate &date)
{
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A valid date always has a month from 1 to 12, so the table index stays in range. The day is
    // not padded.
    if (!date.isValid())
        return missingText();
    return QStringLiteral("%1 %2 %3")
        .arg(date.day())
        .arg(QLatin1String(kMonths[date.month() - 1]))
        .arg(fourDigitYear(date.year()));
}

QString DateFormatter::missingText()
{
    return QStringLiteral("\u2014");
}

} // namespace tallora
