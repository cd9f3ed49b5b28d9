/*
 * Number holds either an exact qint64 or a double and keeps a value exact for as long as it can.
 * Text comes in through readLiteral, which trims it, checks the literal's shape with scanLiteral
 * and then picks the integer or the real parser. JSON numbers are mapped by their stored kind
 * instead. Arithmetic stays integer while both sides are integers and no overflow occurs, and
 * comparing the two kinds never turns the integer into a double. toPlainText writes integers as
 * plain digits and finite reals in a form that always shows a point or an exponent.
 */
#include "core/utils/number.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace tallora {

namespace {

// 2^63 is exact as a double. Doubles at or above it, or below its negative, lie outside qint64.
constexpr double kTwoPow63 = 9223372036854775808.0;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimAscii(std::string_view text)
{
    // Only ASCII white space is removed here.
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// from_chars accepts neither a leading '+' nor surrounding space; the callers have checked the
// shape already, so only the sign needs care.
std::optional<Number> integerFromDigits(std::string_view text)
{
    std::string_view body = text;
    if (!body.empty() && body.front() == '+')
        body.remove_prefix(1);
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc() && end == body.data() + body.size())
        return Number::integer(value);
    // For example, "9223372036854775808" overflows qint64 and becomes the real
    // 9.223372036854775808e18. A literal too large even for a double gives nothing.
    if (ec == std::errc::result_out_of_range) {
        // A whole number beyond 64 bits is still a number; keep it as the nearest double.
        double real = 0.0;
        const auto [rend, rec] = std::from_chars(body.data(), body.data() + body.size(), real);
        if (rec == std::errc() && rend == body.data() + body.size() && std::isfinite(real))
            return Number::real(real);
    }
    return std::nullopt;
}

std::optional<Number> realFromText(std::string_view text)
{
    std::string_view body = text;
    if (!body.empty() && body.front() == '+')
        body.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // Overflowing literals such as "1e999" fail here and give nothing rather than an infinity.
    if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value))
        return std::nullopt;
    return Number::real(value);
}

struct Shape
{
    bool valid = false;
    bool hasPoint = false;
    bool hasExponent = false;
};

// [+-] digits* [. digits*] [(e|E) [+-] digits+], with at least one mantissa digit.
Shape scanLiteral(std::string_view text, bool allowExponent)
{
    Shape shape;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        shape.hasPoint = true;
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    // "." and "-" have no mantissa digit and fail here, while "1.", ".5" and "-3" go on.
    if (mantissaDigits == 0)
        return shape;
    if (allowExponent && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        shape.hasExponent = true;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        // "1e" and "1e+" fail for lack of exponent digits.
        if (exponentDigits == 0)
            return shape;
    }
    // With allowExponent false, "1e5" stops at the 'e' and fails here because text is left over.
    shape.valid = i == text.size();
    return shape;
}

std::optional<Number> readLiteral(std::string_view text, bool allowExponent)
{
    text = trimAscii(text);
    const Shape shape = scanLiteral(text, allowExponent);
    if (!shape.valid)
        return std::nullopt;
    // Only a literal with neither a point nor an exponent is read as an integer, so "1.0" and
    // "1e2" become reals.
    if (!shape.hasPoint && !shape.hasExponent)
        return integerFromDigits(text);
    return realFromText(text);
}

std::partial_ordering compareIntegerWithReal(qint64 i, double d)
{
    if (std::isnan(d))
        return std::partial_ordering::unordered;
    if (d >= kTwoPow63)
        return std::partial_ordering::less;
    if (d < -kTwoPow63)
        return std::partial_ordering::greater;
    // The integer is compared with the truncated double first, and only then does the fraction
    // decide, so no precision is lost. For example, 9007199254740993 compares greater than
    // 9007199254740992.0, although both would turn into that same double.
    const double whole = std::trunc(d);
    const auto wholeInt = static_cast<qint64>(whole);
    if (i != wholeInt)
        return i < wholeInt ? std::partial_ordering::less : std::partial_ordering::greater;
    const double fraction = d - whole;
    // For -2.5 the whole part is -2 and the fraction is -0.5, so the integer -2 compares greater.
    if (fraction > 0)
        return std::partial_ordering::less;
    if (fraction < 0)
        return std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}

QString plainTextOfReal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");

    // Shortest round-trip digits in scientific form, then laid out by hand so that ordinary
    // magnitudes never get an exponent (to_chars alone writes 100000.0 as "1e+05").
    char buffer[64];
    // For example, 100000.0 gives "1e+05", which splits into the digits "1" and the exponent 5.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific);
    const std::string_view sci(buffer, static_cast<size_t>(result.ptr - buffer));

    std::string_view rest = sci;
    const bool negative = !rest.empty() && rest.front() == '-';
    if (negative)
        rest.remove_prefix(1);
    const size_t ePos = rest.find('e');
    std::string digits;
    for (char c : rest.substr(0, ePos)) {
        if (c != '.')
            digits.push_back(c);
    }
    int exponent = 0;
    std::string_view expText = rest.substr(ePos + 1);
    if (!expText.empty() && expText.front() == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

    std::string out;
    if (negative)
        out.push_back('-');
    const double magnitude = std::fabs(value);
    // Outside 1e-6 to 1e21 the exponent form is kept, with no zero padding in the exponent, as in
    // 1.5e-7.
    if (magnitude >= 1e21 || (magnitude != 0.0 && magnitude < 1e-6)) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        out.append(std::to_string(std::abs(exponent)));
        return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
    }

    const int count = static_cast<int>(digits.size());
    const int pointAt = exponent + 1;
    // For 0.00123 ("1.23e-03") pointAt is -2, giving "0.", then two zeros, then "123".
    if (pointAt <= 0) {
        out.append("0.");
        out.append(static_cast<size_t>(-pointAt), '0');
        out.append(digits);
    } else if (pointAt >= count) {
        out.append(digits);
        out.append(static_cast<size_t>(pointAt - count), '0');
        out.append(".0");
    } else {
        // For 12.5 the digits are "125" and pointAt is 2, so the point goes after "12".
        out.append(digits, 0, static_cast<size_t>(pointAt));
        out.push_back('.');
        out.append(digits, static_cast<size_t>(pointAt));
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

void registerNumberConversions()
{
    // These let a QVariant holding a Number be converted to text or to a double.
    // Q_CONSTRUCTOR_FUNCTION below runs this during static initialization.
    QMetaType::registerConverter<Number, QString>(&Number::toPlainText);
    QMetaType::registerConverter<Number, double>(&Number::toDouble);
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(registerNumberConversions)

Number Number::fromJson(const nlohmann::json &value)
{
    // The unsigned check must come first because is_number_integer is also true for unsigned
    // values. Values above the qint64 maximum become the nearest double.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<quint64>();
        if (unsignedValue > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return real(static_cast<double>(unsignedValue));
        return integer(static_cast<qint64>(unsignedValue));
    }
    if (value.is_number_integer())
        return integer(value.get<qint64>());
    if (value.is_number_float())
        return real(value.get<double>());
    // Anything else, a string or null included, throws. read() is the entry point that returns
    // nothing instead.
    throw std::invalid_argument(std::string("expected a JSON number, got ") + value.type_name());
}

std::optional<Number> Number::read(const nlohmann::json &value)
{
    if (value.is_number())
        return fromJson(value);
    // A string is read like text, with an exponent allowed. Booleans, null, arrays and objects
    // give nothing.
    if (value.is_string())
        return readText(value.get_ref<const std::string &>());
    return std::nullopt;
}

Number Number::read(const nlohmann::json &value, Number fallback)
{
    return read(value).value_or(fallback);
}

std::optional<Number> Number::readField(const nlohmann::json &object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    // A non-object, a missing key and an unreadable value all give nullopt, so the fallback
    // overload uses its fallback in each of these cases.
    if (it == object.end())
        return std::nullopt;
    return read(*it);
}

Number Number::readField(const nlohmann::json &object, std::string_view key, Number fallback)
{
    return readField(object, key).value_or(fallback);
}

std::optional<Number> Number::readText(std::string_view text)
{
    return readLiteral(text, true);
}

std::optional<Number> Number::readText(const QString &text)
{
    if (text.isNull())
        return std::nullopt;
    // A null QString counts as absent, while an empty one fails the shape check. trimmed() also
    // drops non-ASCII white space before the UTF-8 conversion.
    return readText(std::string_view(text.trimmed().toStdString()));
}

std::optional<Number> Number::parse(const QString &text)
{
    if (text.isNull())
        return std::nullopt;
    // Unlike readText, no exponent is accepted here.
    return readLiteral(text.trimmed().toStdString(), false);
}

nlohmann::json Number::toJson() const
{
    if (m_isInteger)
        return nlohmann::json(static_cast<std::int64_t>(m_integer));
    return nlohmann::json(m_real);
}

qint64 Number::toInteger() const
{
    if (m_isInteger)
        return m_integer;
    if (std::isnan(m_real))
        return 0;
    // Reals saturate at the qint64 limits and otherwise truncate toward zero: 1e30 gives the
    // maximum, -3.7 gives -3, and NaN gives 0.
    if (m_real >= kTwoPow63)
        return std::numeric_limits<qint64>::max();
    if (m_real < -kTwoPow63)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(m_real));
}

QString Number::toPlainText() const
{
    if (m_isInteger)
        return QString::number(m_integer);
    return plainTextOfReal(m_real);
}

Number operator+(const Number &a, const Number &b)
{
    if (a.m_isInteger && b.m_isInteger) {
        qint64 sum = 0;
        // For example, the qint64 maximum plus 1 overflows, so the sum becomes a real.
        if (!__builtin_add_overflow(a.m_integer, b.m_integer, &sum))
            return Number::integer(sum);
    }
    return Number::real(a.toDouble() + b.toDouble());
}

Number operator-(const Number &a, const Number &b)
{
    if (a.m_isInteger && b.m_isInteger) {
        qint64 difference = 0;
        if (!__builtin_sub_overflow(a.m_integer, b.m_integer, &difference))
            return Number::integer(difference);
    }
    return Number::real(a.toDouble() - b.toDouble());
}

Number operator*(const Number &a, const Number &b)
{
    if (a.m_isInteger && b.m_isInteger) {
        qint64 product = 0;
        if (!__builtin_mul_overflow(a.m_integer, b.m_integer, &product))
            return Number::integer(product);
    }
    return Number::real(a.toDouble() * b.toDouble());
}

Number operator/(const Number &a, const Number &b)
{
    // Division is always real, so 6 / 3 gives the real 2.0. A zero divisor follows IEEE double
    // rules.
    return Number::real(a.toDouble() / b.toDouble());
}

Number operator-(const Number &a)
{
    // The lowest qint64 has no positive counterpart, so its negation becomes a real.
    if (a.m_isInteger && a.m_integer != std::numeric_limits<qint64>::min())
        return Number::integer(-a.m_integer);
    return Number::real(-a.toDouble());
}

std::partial_ordering operator<=>(const Number &a, const Number &b)
{
    // The ordering is partial because a NaN real is unordered against every value.
    if (a.m_isInteger && b.m_isInteger)
        return a.m_integer <=> b.m_integer;
    if (!a.m_isInteger && !b.m_isInteger)
        return a.m_real <=> b.m_real;
    if (a.m_isInteger)
        return compareIntegerWithReal(a.m_integer, b.m_real);
    // Flip the answer of the mirrored comparison.
    return 0 <=> compareIntegerWithReal(b.m_integer, a.m_real);
}

bool operator==(const Number &a, const Number &b)
{
    // Across kinds 2 equals 2.0, while a NaN equals nothing, not even itself.
    return (a <=> b) == 0;
}

bool Number::isIdentical(const Number &other) const
{
    // Unlike ==, this requires the kinds to match, so 2 and 2.0 are not identical. Two NaNs are
    // identical, and 0.0 and -0.0 also count as identical.
    if (m_isInteger != other.m_isInteger)
        return false;
    if (m_isInteger)
        return m_integer == other.m_integer;
    return m_real == other.m_real || (std::isnan(m_real) && std::isnan(other.m_real));
}

} // namespace tallora
