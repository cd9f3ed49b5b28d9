#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <compare>
#include <optional>
#include <string_view>

namespace tallora {

// A number that remembers whether it was written whole (18) or decimal (18.0), so that what
// the service sent is shown and sent back in the same form.
class Number
{
    Q_GADGET
    /// True when the number is whole (integer kind), false for a double.
    Q_PROPERTY(bool isInteger READ isInteger CONSTANT)
    /// The value as a double, for arithmetic and bindings in views.
    Q_PROPERTY(double value READ toDouble CONSTANT)
    /// The plain text: "18" for the integer 18, "18.0" for the double 18.0.
    Q_PROPERTY(QString plainText READ toPlainText CONSTANT)

public:
    // The integer 0.
    constexpr Number() = default;

    static constexpr Number integer(qint64 value) { return Number(value); }
    static constexpr Number real(double value) { return Number(value); }

    // A JSON number as nlohmann read it: integer literals give integers (falling back to a
    // double when beyond 64 bits), decimal or exponent literals give doubles.
    // Throws std::invalid_argument for any value that is not a JSON number (strings included);
    // use read() for the service's lenient rule.
    static Number fromJson(const nlohmann::json &value);

    // The service's reading rule: a JSON number as written, or the text of a JSON string
    // read by readText(). null, booleans, objects, arrays and unreadable strings give nothing.
    // Never throws.
    static std::optional<Number> read(const nlohmann::json &value);
    static Number read(const nlohmann::json &value, Number fallback);
    // The same for one key of an object; an absent key and null are alike.
    static std::optional<Number> readField(const nlohmann::json &object, std::string_view key);
    static Number readField(const nlohmann::json &object, std::string_view key, Number fallback);

    // Text as the service may send it, surrounding white space ignored: an optionally signed
    // integer literal gives an integer (a double when beyond 64 bits); a literal with a decimal
    // point or an exponent gives a double ("12.50", "1e3", ".5", "3."); anything else, NaN,
    // infinities and values out of double range give nothing.
    static std::optional<Number> readText(std::string_view text);
    static std::optional<Number> readText(const QString &text);

    // An amount typed by the user, surrounding white space ignored: an optional sign and plain
    // decimal digits with at most one point ("18" integer, "18.0", "12.5", ".5", "3." doubles).
    // Exponents, NaN, infinities, group separators and empty text are refused.
    static std::optional<Number> parse(const QString &text);

    // Writes the same kind back: 18 stays 18 and 18.0 is dumped as 18.0.
    nlohmann::json toJson() const;

    constexpr bool isInteger() const { return m_isInteger; }
    constexpr double toDouble() const
    {
        return m_isInteger ? static_cast<double>(m_integer) : m_real;
    }
    // Only meaningful for integers; a double is truncated towards zero (saturating).
    qint64 toInteger() const;

    // Integers without a point ("18", "-3"). Doubles in their shortest round-trip digits with
    // at least one digit after the point ("18.0", "12.5", "0.1"); magnitudes from 1e21 up and
    // below 1e-6 use an exponent ("1e+21", "1.5e-7"). Non-finite: "NaN", "Infinity", "-Infinity".
    QString toPlainText() const;

    // Integer with integer stays integer unless it overflows, which gives a double.
    friend Number operator+(const Number &a, const Number &b);
    friend Number operator-(const Number &a, const Number &b);
    friend Number operator*(const Number &a, const Number &b);
    // Always a double, like the arithmetic of amounts.
    friend Number operator/(const Number &a, const Number &b);
    friend Number operator-(const Number &a);
    Number &operator+=(const Number &other) { return *this = *this + other; }
    Number &operator-=(const Number &other) { return *this = *this - other; }
    Number &operator*=(const Number &other) { return *this = *this * other; }

    // By value, whatever the kinds: 9 equals 9.0. Exact even beyond 2^53; NaN is unordered.
    friend bool operator==(const Number &a, const Number &b);
    friend std::partial_ordering operator<=>(const Number &a, const Number &b);

    // Same kind and same value (18 and 18.0 differ here).
    bool isIdentical(const Number &other) const;

private:
    constexpr explicit Number(qint64 value) : m_integer(value) {}
    constexpr explicit Number(double value) : m_real(value), m_isInteger(false) {}

    qint64 m_integer = 0;
    double m_real = 0.0;
    bool m_isInteger = true;
};

} // namespace tallora

Q_DECLARE_METATYPE(tallora::Number)
