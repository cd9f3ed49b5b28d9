/*
 * Exercises Number, a value that holds either a 64-bit integer or a double and remembers which of
 * the two it is. The tests feed it JSON through nlohmann, lenient JSON reads, raw text and user
 * input. They then check the kind it reports and the plain text it writes back. Further tests
 * check that arithmetic keeps the integer kind until a division, a double operand or an overflow
 * forces a double, and that comparison goes by exact value across kinds. The last test checks that
 * Qt's meta-type system can carry a Number and read its properties. Each data-driven slot reads
 * its rows from the _data function of the same name.
 */
#include "core/utils/number.h"

#include <QMetaProperty>
#include <QTest>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace tallora;

namespace tallora {
// Gives QTest a readable form of a Number for failure messages, such as "integer 18" or "double
// 18.0". The kind prefix matters because an integer and a double can print differently yet compare
// equal. The text is returned as a qstrdup heap copy, the form QTest's toString overloads hand
// back.
char *toString(const Number &n)
{
    const QString text = (n.isInteger() ? QStringLiteral("integer ") : QStringLiteral("double "))
                         + n.toPlainText();
    return qstrdup(text.toUtf8().constData());
}
} // namespace tallora

namespace {
// Edge values shared by the data rows: NaN and infinity for the non-finite cases, and the qint64
// bounds, where integer arithmetic must overflow.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
} // namespace

class TestNumber : public QObject
{
    Q_OBJECT

private slots:
    void fromJsonKeepsKind_data();
    void fromJsonKeepsKind();
    void fromJsonRefusesNonNumbers();
    void toJsonWritesSameKind();
    void readRule_data();
    void readRule();
    void readFieldDefaults();
    void plainTextOfDoubles_data();
    void plainTextOfDoubles();
    void plainTextOfIntegers();
    void arithmeticKinds_data();
    void arithmeticKinds();
    void comparesByValue();
    void parseUserInput_data();
    void parseUserInput();
    void worksThroughQVariant();
};

// The kind follows how the JSON literal is written, not its value. "18" stays an integer, while
// "18.0" and "1e3" become doubles, so they print with a point.
void TestNumber::fromJsonKeepsKind_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QString>("plain");

    QTest::newRow("whole") << "18" << true << "18";
    QTest::newRow("whole written with .0") << "18.0" << false << "18.0";
    QTest::newRow("decimal") << "12.5" << false << "12.5";
    QTest::newRow("negative") << "-3" << true << "-3";
    QTest::newRow("exponent") << "1e3" << false << "1000.0";
    QTest::newRow("largest int64") << "9223372036854775807" << true << "9223372036854775807";
    // nlohmann reads this as unsigned; it no longer fits our integer.
    QTest::newRow("above int64") << "9223372036854775808" << false << "9223372036854776000.0";
    // Past the uint64 range the value is a double. The expected text is the shortest digits that
    // read back to that double, padded out with zeros rather than written as an exponent.
    QTest::newRow("above uint64") << "18446744073709551616" << false << "18446744073709552000.0";
}

void TestNumber::fromJsonKeepsKind()
{
    QFETCH(QString, literal);
    QFETCH(bool, integer);
    QFETCH(QString, plain);

    // Wraps the literal in an object so the parser sees it as a member value, then takes that
    // member back out.
    const auto body = nlohmann::json::parse("{\"v\":" + literal.toStdString() + "}");
    const Number n = Number::fromJson(body.at("v"));
    QCOMPARE(n.isInteger(), integer);
    QCOMPARE(n.toPlainText(), plain);
}

void TestNumber::fromJsonRefusesNonNumbers()
{
    // fromJson throws std::invalid_argument for strings, null, booleans, objects and arrays, even
    // for a string that holds a number. The lenient path is read().
    for (const char *text : {"\"18\"", "null", "true", "{}", "[]"})
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Number::fromJson(nlohmann::json::parse(text)));
}

void TestNumber::toJsonWritesSameKind()
{
    // The dump must match the input byte for byte: integers must come back as integers, 18.0 must
    // keep its point, and 0.1 must be written in its shortest form. The keys are already in sorted
    // order, as nlohmann::json objects store them, so only the values can differ.
    const std::string text = R"({"a":18,"b":18.0,"c":12.5,"d":-7,"e":0.1})";
    const auto body = nlohmann::json::parse(text);
    nlohmann::json written = nlohmann::json::object();
    for (const auto &[key, value] : body.items())
        written[key] = Number::fromJson(value).toJson();
    QCOMPARE(QByteArray::fromStdString(written.dump()), QByteArray::fromStdString(text));
}

// read() is the lenient reader. It accepts JSON numbers and numeric strings, trimming spaces and
// allowing a plus sign, a leading or trailing point and exponents. A string with a point becomes a
// double even when its value is whole, so "18.00" prints as "18.0".
void TestNumber::readRule_data()
{
    // JSON value as written in a body; expected plain text, or empty for no number.
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QString>("plain");

    QTest::newRow("number 3") << "3" << true << true << "3";
    QTest::newRow("string 3") << R"("3")" << true << true << "3";
    QTest::newRow("number 12.5") << "12.5" << true << false << "12.5";
    QTest::newRow("string 12.50") << R"("12.50")" << true << false << "12.5";
    QTest::newRow("string 18.00") << R"("18.00")" << true << false << "18.0";
    QTest::newRow("string 500.00") << R"("500.00")" << true << false << "500.0";
    QTest::newRow("padded string") << R"("  7 ")" << true << true << "7";
    QTest::newRow("plus sign") << R"("+4")" << true << true << "4";
    QTest::newRow("negative decimal") << R"("-2.5")" << true << false << "-2.5";
    QTest::newRow("string exponent") << R"("1e3")" << true << false << "1000.0";
    QTest::newRow("leading point") << R"(".5")" << true << false << "0.5";
    QTest::newRow("trailing point") << R"("3.")" << true << false << "3.0";
    // Twenty nines overflow qint64, so the text is read as a double. The nearest double is 1e20,
    // which is printed in full.
    QTest::newRow("huge integer text") << R"("99999999999999999999")" << true << false
                                       << "100000000000000000000.0";

    // From here on each row must yield no value: non-numbers, non-finite text such as NaN,
    // Infinity or an exponent past the double range, and malformed digits.
    QTest::newRow("null") << "null" << false << false << "";
    QTest::newRow("true") << "true" << false << false << "";
    QTest::newRow("empty string") << R"("")" << false << false << "";
    QTest::newRow("abc") << R"("abc")" << false << false << "";
    QTest::newRow("NaN text") << R"("NaN")" << false << false << "";
    QTest::newRow("Infinity text") << R"("Infinity")" << false << false << "";
    QTest::newRow("overflowing exponent") << R"("1e400")" << false << false << "";
    QTest::newRow("two points") << R"("1.2.3")" << false << false << "";
    QTest::newRow("hex") << R"("0x10")" << false << false << "";
    QTest::newRow("double sign") << R"("--1")" << false << false << "";
    QTest::newRow("bare exponent") << R"("1e")" << false << false << "";
    QTest::newRow("lone point") << R"(".")" << false << false << "";
    QTest::newRow("object") << "{}" << false << false << "";
}

void TestNumber::readRule()
{
    QFETCH(QString, json);
    QFETCH(bool, readable);
    QFETCH(bool, integer);
    QFETCH(QString, plain);

    // read returns an optional, so the kind and the text are checked only when a value is
    // expected.
    const auto read = Number::read(nlohmann::json::parse(json.toStdString()));
    QCOMPARE(read.has_value(), readable);
    if (!readable)
        return;
    QCOMPARE(read->isInteger(), integer);
    QCOMPARE(read->toPlainText(), plain);
}

// readField looks a key up in an object and applies the read() rule to it. With a default it
// returns a Number, and the default covers both a null value and a missing key. Without a default
// it returns an optional, which is empty for an unreadable value and for a receiver that is not an
// object.
void TestNumber::readFieldDefaults()
{
    const auto line = nlohmann::json::parse(
        R"({"quantity":"2.5","unit_price":400,"tax_rate":null,"line_total":"n/a"})");

    const Number quantity = Number::readField(line, "quantity", Number::integer(1));
    // The string "2.5" reads as a double. isIdentical checks the kind as well as the value, so an
    // integer result would fail here.
    QVERIFY(quantity.isIdentical(Number::real(2.5)));
    QVERIFY(Number::readField(line, "unit_price", Number::integer(0)).isIdentical(Number::integer(400)));
    QVERIFY(Number::readField(line, "tax_rate", Number::integer(0)).isIdentical(Number::integer(0)));
    QVERIFY(Number::readField(line, "missing", Number::integer(1)).isIdentical(Number::integer(1)));
    QVERIFY(!Number::readField(line, "line_total").has_value());
    QVERIFY(!Number::readField(nlohmann::json::array({1}), "quantity").has_value());
}

// Doubles always print with a point or an exponent, so their kind survives a round trip. The
// digits are the shortest that read back to the same double, which is why 0.1 + 0.2 shows its
// binary error.
void TestNumber::plainTextOfDoubles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("plain");

    QTest::newRow("whole") << 18.0 << "18.0";
    QTest::newRow("half") << 12.5 << "12.5";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("sum with binary error") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("zero") << 0.0 << "0.0";
    // Negative zero keeps its sign in the text.
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("negative") << -590.75 << "-590.75";
    // to_chars alone would write these with an exponent.
    QTest::newRow("hundred thousand") << 100000.0 << "100000.0";
    QTest::newRow("ten million") << 1e7 << "10000000.0";
    QTest::newRow("1e20") << 1e20 << "100000000000000000000.0";
    QTest::newRow("one millionth") << 0.000001 << "0.000001";
    QTest::newRow("small fraction") << 0.000123 << "0.000123";
    // From 1e21 up and below 1e-6 the exponent form is shorter and still exact.
    QTest::newRow("1e21") << 1e21 << "1e+21";
    QTest::newRow("1.5e300") << 1.5e300 << "1.5e+300";
    QTest::newRow("below a millionth") << 1.5e-7 << "1.5e-7";
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
    // Non-finite values print as words, and the test below does not try to read these back.
    QTest::newRow("NaN") << kNaN << "NaN";
    QTest::newRow("infinity") << kInf << "Infinity";
    QTest::newRow("minus infinity") << -kInf << "-Infinity";
}

void TestNumber::plainTextOfDoubles()
{
    QFETCH(double, value);
    QFETCH(QString, plain);

    const Number n = Number::real(value);
    QCOMPARE(n.toPlainText(), plain);
    if (std::isfinite(value)) {
        // The text must read back to exactly the same double.
        const auto back = Number::readText(plain);
        QVERIFY(back.has_value());
        QVERIFY(!back->isInteger());
        // Checking the sign bit separately catches -0.0, which == treats as equal to 0.0.
        QCOMPARE(std::signbit(back->toDouble()), std::signbit(value));
        QVERIFY(back->toDouble() == value);
    }
}

// Integers print with no point, down to the lowest qint64. A default-constructed Number is integer
// zero.
void TestNumber::plainTextOfIntegers()
{
    QCOMPARE(Number::integer(18).toPlainText(), QStringLiteral("18"));
    QCOMPARE(Number::integer(0).toPlainText(), QStringLiteral("0"));
    QCOMPARE(Number::integer(kMin).toPlainText(), QStringLiteral("-9223372036854775808"));
    QCOMPARE(Number().toPlainText(), QStringLiteral("0"));
    QVERIFY(Number().isInteger());
}

// Each row's result is computed here, as the rows are declared, and only compared in
// arithmeticKinds. A result stays an integer only when both operands are integers and nothing
// overflows. A double operand, any division or an overflow gives a double, so 6 / 3 gives 2.0.
void TestNumber::arithmeticKinds_data()
{
    QTest::addColumn<Number>("result");
    QTest::addColumn<Number>("expected");

    // Pointers to the static factories keep the rows short.
    const auto i = &Number::integer;
    const auto d = &Number::real;
    QTest::newRow("int + int") << i(9) + i(9) << i(18);
    QTest::newRow("int + double") << i(9) + d(9.0) << d(18.0);
    QTest::newRow("double + int") << d(2.5) + i(1) << d(3.5);
    QTest::newRow("int - int") << i(5) - i(8) << i(-3);
    QTest::newRow("int * int") << i(2) * i(500) << i(1000);
    QTest::newRow("int * double") << i(2) * d(0.5) << d(1.0);
    QTest::newRow("int / int divides exactly") << i(6) / i(3) << d(2.0);
    QTest::newRow("int / int with fraction") << i(7) / i(2) << d(3.5);
    QTest::newRow("negation keeps kind") << -i(4) << i(-4);
    QTest::newRow("negation of zero double") << -d(0.0) << d(-0.0);
    // kMax + 1 does not fit in qint64, so the sum is taken in double: 9223372036854775807 + 1
    // gives 2^63, or 9223372036854775808.0.
    QTest::newRow("sum overflows to double") << i(kMax) + i(1) << d(9223372036854775808.0);
    QTest::newRow("difference overflows to double") << i(kMin) - i(1) << d(-9223372036854775808.0);
    QTest::newRow("product overflows to double") << i(kMax) * i(2) << d(18446744073709551616.0);
    // Negating kMin has no qint64 result either, because the qint64 range reaches one further
    // below zero than above it.
    QTest::newRow("negation of lowest overflows") << -i(kMin) << d(9223372036854775808.0);

    // += follows the same rule: three integer additions stay an integer at 27, and one added
    // double turns the running total into a double.
    Number total = i(0);
    for (int k = 0; k < 3; ++k)
        total += i(9);
    QTest::newRow("accumulated integers") << total << i(27);
    total += d(0.5);
    QTest::newRow("accumulation turns double") << total << d(27.5);
}

void TestNumber::arithmeticKinds()
{
    QFETCH(Number, result);
    QFETCH(Number, expected);
    // Passes only when the kind and the value both match. On failure the message shows the actual
    // kind and text.
    QVERIFY2(result.isIdentical(expected), toString(result));
    // The sign bits are compared too, so a negated double zero is told apart from plain 0.0.
    QCOMPARE(std::signbit(result.toDouble()), std::signbit(expected.toDouble()));
}

// == and the ordering operators compare exact values across kinds, while isIdentical also checks
// the kind. So integer 9 equals double 9.0 without being identical to it.
void TestNumber::comparesByValue()
{
    const auto i = &Number::integer;
    const auto d = &Number::real;

    QCOMPARE(i(9), d(9.0));
    QVERIFY(!i(9).isIdentical(d(9.0)));
    QVERIFY(i(9) < d(9.5));
    QVERIFY(d(-1.5) < i(-1));
    QVERIFY(i(-1) > d(-1.5));
    QVERIFY(i(0) == d(-0.0));
    // 2^53 + 1 has no double; a comparison through double would call these equal.
    constexpr qint64 twoPow53 = qint64(1) << 53;
    QVERIFY(i(twoPow53 + 1) > d(9007199254740992.0));
    QVERIFY(i(twoPow53 + 1) != d(9007199254740992.0));
    // 2^63 is one above kMax and a double holds it exactly, so kMax is strictly less.
    QVERIFY(i(kMax) < d(9223372036854775808.0));
    // kMin is -2^63, which a double holds exactly, so the two are equal.
    QVERIFY(i(kMin) == d(-9223372036854775808.0));
    QVERIFY(i(kMin) > d(-1e300));

    // NaN makes every comparison false, even against itself, and the three-way comparison reports
    // std::partial_ordering::unordered.
    const Number nan = d(kNaN);
    QVERIFY(!(nan == nan));
    QVERIFY(!(nan < i(0)) && !(nan > i(0)) && !(nan == i(0)));
    QVERIFY((i(0) <=> nan) == std::partial_ordering::unordered);
}

// parse is stricter than read. It allows surrounding whitespace, a plus sign and a leading or
// trailing point. It refuses exponents, NaN and infinity words, commas, inner spaces, currency
// symbols and non-ASCII digits.
void TestNumber::parseUserInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QString>("plain");

    QTest::newRow("whole") << "18" << true << true << "18";
    QTest::newRow("whole written with .0") << "18.0" << true << false << "18.0";
    QTest::newRow("decimal") << "12.5" << true << false << "12.5";
    QTest::newRow("surrounding space") << "  590.0\t" << true << false << "590.0";
    QTest::newRow("negative") << "-3" << true << true << "-3";
    QTest::newRow("plus sign") << "+2" << true << true << "2";
    QTest::newRow("leading point") << ".5" << true << false << "0.5";
    QTest::newRow("trailing point") << "3." << true << false << "3.0";
    QTest::newRow("zero") << "0" << true << true << "0";

    QTest::newRow("empty") << "" << false << false << "";
    QTest::newRow("blank") << "   " << false << false << "";
    QTest::newRow("word") << "two" << false << false << "";
    QTest::newRow("exponent") << "1e5" << false << false << "";
    QTest::newRow("NaN") << "NaN" << false << false << "";
    QTest::newRow("inf") << "inf" << false << false << "";
    QTest::newRow("group separator") << "1,000" << false << false << "";
    QTest::newRow("decimal comma") << "12,5" << false << false << "";
    QTest::newRow("sign only") << "-" << false << false << "";
    QTest::newRow("point only") << "." << false << false << "";
    QTest::newRow("two points") << "1.2.3" << false << false << "";
    QTest::newRow("inner space") << "1 000" << false << false << "";
    QTest::newRow("currency symbol") << "\u20B9500" << false << false << "";
    QTest::newRow("non-ASCII digits") << "\u0661\u0662" << false << false << "";
}

void TestNumber::parseUserInput()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(bool, integer);
    QFETCH(QString, plain);

    const auto parsed = Number::parse(text);
    QCOMPARE(parsed.has_value(), readable);
    if (!readable)
        return;
    QCOMPARE(parsed->isInteger(), integer);
    QCOMPARE(parsed->toPlainText(), plain);
}

// Number round-trips through QVariant with its kind intact. QVariant can convert it to text,
// keeping "18" apart from "18.0", and to a double.
void TestNumber::worksThroughQVariant()
{
    const QVariant whole = QVariant::fromValue(Number::integer(18));
    const QVariant decimal = QVariant::fromValue(Number::real(18.0));
    QVERIFY(decimal.value<Number>().isIdentical(Number::real(18.0)));
    QCOMPARE(whole.toString(), QStringLiteral("18"));
    QCOMPARE(decimal.toString(), QStringLiteral("18.0"));
    QCOMPARE(decimal.toDouble(), 18.0);

    // The properties that views bind to.
    const QMetaObject &meta = Number::staticMetaObject;
    const Number rate = Number::real(12.5);
    // Reads a property of the Number gadget by name through its meta-object, which needs no
    // QObject instance.
    const auto property = [&](const char *name) {
        return meta.property(meta.indexOfProperty(name)).readOnGadget(&rate);
    };
    QCOMPARE(property("plainText").toString(), QStringLiteral("12.5"));
    QCOMPARE(property("isInteger").toBool(), false);
    QCOMPARE(property("value").toDouble(), 12.5);
}

// Runs without a QApplication, since nothing in these tests draws or needs an event loop.
QTEST_APPLESS_MAIN(TestNumber)
#include "tst_number.moc"
