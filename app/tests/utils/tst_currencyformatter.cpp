/*
 * Data-driven Qt Test cases for CurrencyFormatter's format overloads and roundToCents. Each _data
 * slot builds rows of inputs and expected results, and the matching slot fetches a row and
 * compares. The rows fix Indian grouping for rupees and groups of three elsewhere, exactly two
 * decimals, halves rounded away from zero, the minus sign before the symbol, and text for NaN and
 * infinity. They also fix exact digits for integers beyond 2^53 and output that ignores the
 * default QLocale.
 */
#include "core/utils/currencyformatter.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace tallora;

namespace {
// Rows for non-finite amounts.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

class TestCurrencyFormatter : public QObject
{
    Q_OBJECT

private slots:
    void formatsRupees_data();
    void formatsRupees();
    void formatsOtherCurrencies_data();
    void formatsOtherCurrencies();
    void formatsIntegersExactly_data();
    void formatsIntegersExactly();
    void ignoresDefaultLocale();
    void roundsToCents_data();
    void roundsToCents();
};

// Rupees group the last three digits, then pairs: 143600 becomes "1,43,600".
void TestCurrencyFormatter::formatsRupees_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0 << "₹0.00";
    QTest::newRow("half") << 0.5 << "₹0.50";
    QTest::newRow("three digits") << 999.0 << "₹999.00";
    QTest::newRow("first group") << 1000.0 << "₹1,000.00";
    QTest::newRow("lakh") << 100000.0 << "₹1,00,000.00";
    QTest::newRow("143600") << 143600.0 << "₹1,43,600.00";
    QTest::newRow("crore with fraction") << 12345678.9 << "₹1,23,45,678.90";
    QTest::newRow("hundred crore") << 1000000000.0 << "₹1,00,00,00,000.00";
    QTest::newRow("1e15") << 1e15 << "₹1,00,00,00,00,00,00,000.00";
    QTest::newRow("large with cents") << 123456789012.34 << "₹1,23,45,67,89,012.34";
    // Rounding can carry into the integer part. 99999.999 gains a digit and with it a new group
    // separator.
    QTest::newRow("fraction carries") << 9.999 << "₹10.00";
    QTest::newRow("carry into new group") << 99999.999 << "₹1,00,000.00";
    // The row expects the stored double, which lies just below the half cent, to round down.
    QTest::newRow("just below .995") << 99999.995 << "₹99,999.99";
    QTest::newRow("half cent rounds up") << 0.125 << "₹0.13";
    QTest::newRow("negative") << -1500.0 << "-₹1,500.00";
    // The minus sign stays even when the amount rounds to zero, and for -0.0 as well.
    QTest::newRow("negative rounds to zero") << -0.001 << "-₹0.00";
    QTest::newRow("negative zero") << -0.0 << "-₹0.00";
    QTest::newRow("negative with carry") << -9.999 << "-₹10.00";
    // NaN gets neither symbol nor sign, while infinities keep both.
    QTest::newRow("NaN") << kNaN << "NaN";
    QTest::newRow("infinity") << kInf << "₹∞";
    QTest::newRow("minus infinity") << -kInf << "-₹∞";
}

void TestCurrencyFormatter::formatsRupees()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(CurrencyFormatter::format(amount), text);
    // The double overload defaults to rupees and must agree with the Number overload given "INR".
    QCOMPARE(CurrencyFormatter::format(Number::real(amount), QStringLiteral("INR")), text);
}

// Codes other than INR group by three, and the decimals stay at two even for JPY and KWD. The
// symbol is written straight before the digits with no space. Unknown codes are used verbatim as
// the prefix, and an empty code leaves the number bare.
void TestCurrencyFormatter::formatsOtherCurrencies_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("USD") << 1234.5 << "USD" << "$1,234.50";
    QTest::newRow("USD millions") << 1234567.891 << "USD" << "$1,234,567.89";
    QTest::newRow("USD lakh groups by three") << 100000.0 << "USD" << "$100,000.00";
    QTest::newRow("USD 1e15") << 1e15 << "USD" << "$1,000,000,000,000,000.00";
    // 1e20 lies outside the 64-bit integer range, yet every digit is expected.
    QTest::newRow("USD beyond 64 bits") << 1e20 << "USD" << "$100,000,000,000,000,000,000.00";
    QTest::newRow("EUR negative") << -12.5 << "EUR" << "-€12.50";
    QTest::newRow("JPY keeps two decimals") << 1500.0 << "JPY" << "¥1,500.00";
    QTest::newRow("KWD keeps two decimals") << 1500.0 << "KWD" << "din1,500.00";
    QTest::newRow("CHF letters, no space") << 1234.0 << "CHF" << "CHF1,234.00";
    QTest::newRow("SAR word") << 250.0 << "SAR" << "Riyal250.00";
    QTest::newRow("EGP") << 10.0 << "EGP" << "E£10.00";
    QTest::newRow("BRL") << 10.0 << "BRL" << "R$10.00";
    QTest::newRow("PLN") << 10.0 << "PLN" << "zł10.00";
    QTest::newRow("THB") << 10.0 << "THB" << "฿10.00";
    QTest::newRow("BDT") << 10.0 << "BDT" << "৳10.00";
    QTest::newRow("KRW") << 10.0 << "KRW" << "₩10.00";
    QTest::newRow("RUB") << 10.0 << "RUB" << "₽10.00";
    QTest::newRow("unknown code") << 1234.0 << "XYZ" << "XYZ1,234.00";
    // The code match is case-sensitive: "inr" is treated as unknown and gets groups of three.
    QTest::newRow("lower-case inr") << 1234.5 << "inr" << "inr1,234.50";
    QTest::newRow("lower-case inr, Western groups") << 143600.0 << "inr" << "inr143,600.00";
    QTest::newRow("empty code") << 1234.5 << "" << "1,234.50";
    QTest::newRow("NaN has no symbol") << kNaN << "USD" << "NaN";
    QTest::newRow("infinity uses the code's symbol") << kInf << "EUR" << "€∞";
    QTest::newRow("minus infinity, unknown code") << -kInf << "XYZ" << "-XYZ∞";
}

void TestCurrencyFormatter::formatsOtherCurrencies()
{
    QFETCH(double, amount);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QCOMPARE(CurrencyFormatter::format(amount, code), text);
}

// Covers the Number::integer path, whose digits must come from the integer itself.
void TestCurrencyFormatter::formatsIntegersExactly_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("rupees") << qint64(143600) << "INR" << "₹1,43,600.00";
    QTest::newRow("negative") << qint64(-1500) << "INR" << "-₹1,500.00";
    QTest::newRow("zero") << qint64(0) << "INR" << "₹0.00";
    // Beyond 2^53 a detour through double would change the last digits.
    QTest::newRow("2^53 + 1") << (qint64(1) << 53) + 1 << "USD" << "$9,007,199,254,740,993.00";
    // The magnitude of the lowest qint64 exceeds the highest, yet its full digits are expected in
    // rupee grouping.
    QTest::newRow("lowest int64") << std::numeric_limits<qint64>::min() << "INR"
                                  << "-₹92,23,37,20,36,85,47,75,808.00";
}

void TestCurrencyFormatter::formatsIntegersExactly()
{
    QFETCH(qint64, amount);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QCOMPARE(CurrencyFormatter::format(Number::integer(amount), code), text);
}

void TestCurrencyFormatter::ignoresDefaultLocale()
{
    // A German default locale swaps "." and ","; money text must not follow it.
    const QLocale previous;
    // QLocale() above copies the current default. The default is restored before any QCOMPARE,
    // because a failing compare returns from the slot and would otherwise leave German set for the
    // slots that follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString rupees = CurrencyFormatter::format(12345678.9);
    const QString euros = CurrencyFormatter::format(1234.5, QStringLiteral("EUR"));
    QLocale::setDefault(previous);
    QCOMPARE(rupees, QStringLiteral("₹1,23,45,678.90"));
    QCOMPARE(euros, QStringLiteral("€1,234.50"));
}

// roundToCents returns a double rounded to two decimals, with halves going away from zero as the
// double actually holds them.
void TestCurrencyFormatter::roundsToCents_data()
{
    QTest::addColumn<Number>("amount");
    QTest::addColumn<double>("expected");

    // Integer amounts come back unchanged as doubles.
    QTest::newRow("integer") << Number::integer(10) << 10.0;
    QTest::newRow("negative integer") << Number::integer(-3) << -3.0;
    // 1.005 × 100 is 100.49999999999999 in double: no correction is applied.
    QTest::newRow("1.005") << Number::real(1.005) << 1.0;
    // Like 1.005, the stored value times 100 falls below the half, so the result is 0.28.
    QTest::newRow("0.285") << Number::real(0.285) << 0.28;
    QTest::newRow("-1.005") << Number::real(-1.005) << -1.0;
    // 2.675 is stored just below, but × 100 lands exactly on 267.5, which rounds up.
    QTest::newRow("2.675") << Number::real(2.675) << 2.68;
    // The halves go away from zero for both signs.
    QTest::newRow("0.125 half away from zero") << Number::real(0.125) << 0.13;
    QTest::newRow("-0.125 half away from zero") << Number::real(-0.125) << -0.13;
    QTest::newRow("half cent") << Number::real(0.005) << 0.01;
    QTest::newRow("already cents") << Number::real(590.75) << 590.75;
    QTest::newRow("long fraction") << Number::real(1234.5678) << 1234.57;
    // The double literal rounds to 2^63, and that is the value expected back, with no wrap-around
    // from scaling by 100.
    QTest::newRow("integer beyond 64 bits once × 100")
        << Number::integer(std::numeric_limits<qint64>::max()) << 9223372036854775807.0;
}

void TestCurrencyFormatter::roundsToCents()
{
    QFETCH(Number, amount);
    QFETCH(double, expected);

    const double rounded = CurrencyFormatter::roundToCents(amount);
    // Exact comparison: the rule fixes every bit of the result.
    QVERIFY2(rounded == expected, qPrintable(QString::number(rounded, 'g', 17)));
    // For real amounts, the plain double overload must give the same bits.
    if (!amount.isInteger())
        QVERIFY(CurrencyFormatter::roundToCents(amount.toDouble()) == expected);
}

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestCurrencyFormatter)
#include "tst_currencyformatter.moc"
