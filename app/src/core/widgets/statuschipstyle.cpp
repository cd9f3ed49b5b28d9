/*
 * Gives each status a label, a text colour and a background from three fixed tables keyed by the
 * same status strings. Each lookup falls back on its own: an unknown status keeps its raw text as
 * label and gets the default colours. The tables are function-local statics, built once on first
 * use.
 */
#include "core/widgets/statuschipstyle.h"

#include <QHash>

namespace tallora {

namespace {

const QHash<QString, QString> &labels()
{
    // Keys are exact, case-sensitive lower-case strings, so "Paid" misses and falls back.
    static const QHash<QString, QString> table{
        {QStringLiteral("draft"), QStringLiteral("Draft")},
        {QStringLiteral("unpaid"), QStringLiteral("Unpaid")},
        {QStringLiteral("partial"), QStringLiteral("Partial")},
        {QStringLiteral("paid"), QStringLiteral("Paid")},
        {QStringLiteral("sent"), QStringLiteral("Sent")},
        {QStringLiteral("accepted"), QStringLiteral("Accepted")},
        {QStringLiteral("rejected"), QStringLiteral("Rejected")},
        {QStringLiteral("expired"), QStringLiteral("Expired")},
        {QStringLiteral("converted"), QStringLiteral("Converted")},
    };
    return table;
}

const QHash<QString, QRgb> &textColors()
{
    // Each value holds its alpha in the top byte, which fromRgba reads back.
    static const QHash<QString, QRgb> table{
        {QStringLiteral("draft"), 0xFF8A90A6},    {QStringLiteral("unpaid"), 0xFFC0245E},
        {QStringLiteral("partial"), 0xFFB06A00},  {QStringLiteral("paid"), 0xFF3A3AE8},
        {QStringLiteral("sent"), 0xFF3A3AE8},     {QStringLiteral("accepted"), 0xFF1A7A4A},
        {QStringLiteral("rejected"), 0xFFC02424}, {QStringLiteral("expired"), 0xFF8A90A6},
        {QStringLiteral("converted"), 0xFF3A3AE8},
    };
    return table;
}

const QHash<QString, QRgb> &backgrounds()
{
    static const QHash<QString, QRgb> table{
        {QStringLiteral("draft"), 0xFFF4F6FB},    {QStringLiteral("unpaid"), 0xFFFDEBF1},
        {QStringLiteral("partial"), 0xFFFFF4E0},  {QStringLiteral("paid"), 0xFFE8F5FF},
        {QStringLiteral("sent"), 0xFFEEF0FF},     {QStringLiteral("accepted"), 0xFFE8F8F0},
        {QStringLiteral("rejected"), 0xFFFDEBEB}, {QStringLiteral("expired"), 0xFFF4F6FB},
        {QStringLiteral("converted"), 0xFFE8F5FF},
    };
    return table;
}

} // namespace

QString StatusChipStyle::labelFor(const QString &status)
{
    // An unknown status is shown as given: "overdue" stays "overdue".
    return labels().value(status, status);
}

QColor StatusChipStyle::textColorFor(const QString &status)
{
    // The fallback is the same value as the draft and expired entries.
    return QColor::fromRgba(textColors().value(status, 0xFF8A90A6));
}

QColor StatusChipStyle::backgroundFor(const QString &status)
{
    // Likewise the fallback background equals the draft and expired entries.
    return QColor::fromRgba(backgrounds().value(status, 0xFFF4F6FB));
}

} // namespace tallora
