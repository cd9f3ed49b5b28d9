/*
 * Qt Test cases for DateFormatter. toApiDate writes yyyy-MM-dd. parse accepts a narrow set of
 * ISO-like forms, giving local time when no zone is written, UTC when Z or an offset is written,
 * and nothing for any other text. display turns parsable text, dates and date-times into "d MMM
 * yyyy", and anything absent or unparsable into an em dash. initTestCase sets a zone far from UTC
 * first, so that a local-versus-UTC mix-up shows in the later slots.
 */
#include "core/utils/dateformatter.h"

#include <QLocale>
#include <QTest>

using namespace tallora;

class TestDateFormatter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void toApiDate_data();
    void toApiDate();
    void parsesLocalForms_data();
    void parsesLocalForms();
    void parsesZonedFormsAsUtc_data();
    void parsesZonedFormsAsUtc();
    void refusesOtherText_data();
    void refusesOtherText();
    void display_data();
    void display();
    void displayAbsentValues();
    void ignoresDefaultLocale();
};

void TestDateFormatter::initTestCase()
{
    // Local readings are only told apart from UTC in a zone far from it.
    qputenv("TZ", "Pacific/Auckland");
    // Confirms that the zone took effect; if the zone data were missing, the offset could be 0 and
    // the later local rows would prove nothing.
    QVERIFY(QDateTime(QDate(2025, 3, 5), QTime(12, 0), Qt::LocalTime).offsetFromUtc() != 0);
}

void TestDateFormatter::toApiDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");

    QTest::newRow("new year") << QDate(2026, 1, 1) << "2026-01-01";
    QTest::newRow("padded month and day") << QDate(2025, 3, 5) << "2025-03-05";
    QTest::newRow("end of year") << QDate(2025, 12, 31) << "2025-12-31";
    QTest::newRow("year padded to four") << QDate(987, 6, 7) << "0987-06-07";
    // An invalid date gives an empty string and skips the round trip below.
    QTest::newRow("invalid") << QDate() << "";
}

void TestDateFormatter::toApiDate()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(DateFormatter::toApiDate(date), text);
    // The written text must parse back to the same date.
    if (date.isValid())
        QCOMPARE(DateFormatter::parse(text)->date(), date);
}

void TestDateFormatter::parsesLocalForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");

    // A date alone is read as local midnight.
    QTest::newRow("date") << "2025-03-05" << QDate(2025, 3, 5) << QTime(0, 0);
    QTest::newRow("date and minutes") << "2025-03-05 10:15" << QDate(2025, 3, 5) << QTime(10, 15);
    QTest::newRow("T and seconds") << "2025-03-05T10:15:30" << QDate(2025, 3, 5) << QTime(10, 15, 30);
    QTest::newRow("milliseconds") << "2025-03-05T10:15:30.123" << QDate(2025, 3, 5)
                                  << QTime(10, 15, 30, 123);
    // Digits past milliseconds are cut, not rounded: .999999 gives 999 ms, whereas rounding would
    // carry into the next day.
    QTest::newRow("microseconds dropped") << "2025-03-05T23:59:59.999999" << QDate(2025, 3, 5)
                                          << QTime(23, 59, 59, 999);
    QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29) << QTime(0, 0);
}

void TestDateFormatter::parsesLocalForms()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(QTime, time);

    const auto parsed = DateFormatter::parse(text);
    QVERIFY(parsed.has_value());
    // No zone written means local time, not UTC.
    QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
    QCOMPARE(parsed->date(), date);
    QCOMPARE(parsed->time(), time);
}

void TestDateFormatter::parsesZonedFormsAsUtc_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("utc");

    QTest::newRow("Z with milliseconds") << "2025-03-05T10:15:00.000Z"
                                         << QDateTime(QDate(2025, 3, 5), QTime(10, 15), Qt::UTC);
    // Offsets are subtracted: 10:15 at +05:30 is 04:45 UTC.
    QTest::newRow("positive offset") << "2025-03-05T10:15:00+05:30"
                                     << QDateTime(QDate(2025, 3, 5), QTime(4, 45), Qt::UTC);
    // 01:00 at +05:30 on the 6th is 19:30 UTC on the 5th.
    QTest::newRow("offset crosses midnight") << "2025-03-06T01:00:00+05:30"
                                             << QDateTime(QDate(2025, 3, 5), QTime(19, 30), Qt::UTC);
    // 22:00 at -02:00 on 31 Dec is midnight UTC on 1 Jan of the next year.
    QTest::newRow("negative offset") << "2025-12-31T22:00:00-02:00"
                                     << QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // An offset without a colon also works with a minutes-only time: 10:15 at +01:00 is 09:15 UTC.
    QTest::newRow("offset without colon") << "2025-03-05T10:15+0100"
                                          << QDateTime(QDate(2025, 3, 5), QTime(9, 15), Qt::UTC);
    QTest::newRow("space and lower-case z") << "2025-03-05 10:15z"
                                            << QDateTime(QDate(2025, 3, 5), QTime(10, 15), Qt::UTC);
}

void TestDateFormatter::parsesZonedFormsAsUtc()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, utc);

    const auto parsed = DateFormatter::parse(text);
    QVERIFY(parsed.has_value());
    // The spec, date and time are each checked, so a correct instant in the wrong spec still
    // fails.
    QCOMPARE(parsed->timeSpec(), Qt::UTC);
    QCOMPARE(parsed->date(), utc.date());
    QCOMPARE(parsed->time(), utc.time());
}

// Refused: impossible calendar values, unpadded fields, a zone with no time, an offset of 25
// hours, any surrounding whitespace or text, and digits outside ASCII.
void TestDateFormatter::refusesOtherText_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("null") << QString();
    QTest::newRow("empty") << QString("");
    QTest::newRow("day first with slashes") << QString("31/12/2025");
    QTest::newRow("month 13") << QString("2025-13-01");
    QTest::newRow("month 0") << QString("2025-00-10");
    QTest::newRow("30 February") << QString("2025-02-30");
    QTest::newRow("29 February of a common year") << QString("2025-02-29");
    QTest::newRow("year zero") << QString("0000-01-01");
    QTest::newRow("unpadded fields") << QString("2025-3-5");
    QTest::newRow("hour 24") << QString("2025-03-05T24:00");
    QTest::newRow("minute 60") << QString("2025-03-05T10:60");
    QTest::newRow("hour only") << QString("2025-03-05T10");
    QTest::newRow("zone without time") << QString("2025-03-05Z");
    QTest::newRow("offset beyond a day") << QString("2025-03-05T10:15:00+25:00");
    QTest::newRow("trailing newline") << QString("2025-03-05\n");
    QTest::newRow("leading space") << QString(" 2025-03-05");
    QTest::newRow("trailing text") << QString("2025-03-05 tomorrow");
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0662\u0660\u0662\u0665-03-05");
    QTest::newRow("word") << QString("yesterday");
}

void TestDateFormatter::refusesOtherText()
{
    QFETCH(QString, text);
    QVERIFY(!DateFormatter::parse(text).has_value());
    // Refused text displays the same as a missing value.
    QCOMPARE(DateFormatter::display(text), QStringLiteral("—"));
}

void TestDateFormatter::display_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // The day is unpadded, the month is an English abbreviation and the year has four digits.
    QTest::newRow("end of year") << "2025-12-31" << "31 Dec 2025";
    QTest::newRow("day without leading zero") << "2025-03-05" << "5 Mar 2025";
    QTest::newRow("May") << "2025-05-20" << "20 May 2025";
    QTest::newRow("September") << "2025-09-01" << "1 Sep 2025";
    // Early morning here is still the previous day in UTC; the written day is shown.
    QTest::newRow("local date-time keeps written day") << "2025-03-05T01:30:00" << "5 Mar 2025";
    // A zoned time shows its UTC calendar date: 01:00 at +05:30 on the 6th is 19:30 UTC on the
    // 5th.
    QTest::newRow("UTC calendar date of an offset") << "2025-03-06T01:00:00+05:30" << "5 Mar 2025";
    // It stays 5 Mar although in Auckland that moment already falls on the 6th.
    QTest::newRow("Z late in the day") << "2025-03-05T23:30:00Z" << "5 Mar 2025";
    QTest::newRow("four-digit year") << "0987-06-07" << "7 Jun 0987";
}

void TestDateFormatter::display()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(DateFormatter::display(text), shown);
    // The plain and optional text overloads must agree.
    QCOMPARE(DateFormatter::display(std::optional<QString>(text)), shown);
}

void TestDateFormatter::displayAbsentValues()
{
    const QString dash = QStringLiteral("\u2014");
    QCOMPARE(DateFormatter::display(std::nullopt), dash);
    QCOMPARE(DateFormatter::display(std::optional<QString>(QString())), dash);
    // The cast selects the const char * overload for a null pointer.
    QCOMPARE(DateFormatter::display(static_cast<const char *>(nullptr)), dash);
    QCOMPARE(DateFormatter::display(QDate()), dash);
    QCOMPARE(DateFormatter::display(QDateTime()), dash);
    QCOMPARE(DateFormatter::missingText(), dash);
    // Parsing an absent value yields nothing rather than throwing.
    QVERIFY(!DateFormatter::parse(std::nullopt).has_value());
    QCOMPARE(DateFormatter::display("2026-01-01"), QStringLiteral("1 Jan 2026"));
    QCOMPARE(DateFormatter::display(QDate(2025, 3, 5)), QStringLiteral("5 Mar 2025"));
}

void TestDateFormatter::ignoresDefaultLocale()
{
    const QLocale previous;
    // The default is restored before comparing, so a failure can't leave German set for later
    // slots. Both results must match what the default locale gives.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString shown = DateFormatter::display(QStringLiteral("2025-03-05"));
    const QString api = DateFormatter::toApiDate(QDate(2025, 3, 5));
    QLocale::setDefault(previous);
    QCOMPARE(shown, QStringLiteral("5 Mar 2025"));
    QCOMPARE(api, QStringLiteral("2025-03-05"));
}

// The formatter is exercised without an application object.
QTEST_APPLESS_MAIN(TestDateFormatter)
#include "tst_dateformatter.moc"
