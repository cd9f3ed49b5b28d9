#pragma once

#include "core/dates.h"
#include "services/errors.h"

#include <optional>
#include <string>

namespace tallora {

// Collects per-field messages in the order the form shows its fields; the first
// message for a field wins.
class FieldErrors
{
public:
    void add(const std::string &field, const std::string &message);
    bool has(const std::string &field) const { return m_fields.contains(field); }
    bool empty() const { return m_fields.empty(); }
    // Throws 422 VALIDATION_ERROR whose message is the first field's message.
    void throwIfAny() const;

private:
    OJson m_fields = OJson::object();
};

// Readers for request bodies. Each records a field error and returns an empty value on
// bad input, so a whole form is checked in one pass.
struct BodyReader
{
    const Json &body;
    FieldErrors &errors;

    // Trimmed text; empty text counts as absent. Present non-text values are an error.
    std::optional<std::string> optText(const std::string &key,
                                       const std::string &label,
                                       std::size_t maxLength);
    std::string requiredText(const std::string &key,
                             const std::string &label,
                             std::size_t maxLength,
                             const std::string &missingMessage = {});
    // Text kept exactly as sent (notes); empty counts as absent.
    std::optional<std::string> optRawText(const std::string &key,
                                          const std::string &label,
                                          std::size_t maxLength);
    std::optional<std::string> optEmail(const std::string &key, const std::string &label);
    std::optional<CivilDate> optDate(const std::string &key, const std::string &label);
    // A JSON number within [min, max]; absent gives the fallback.
    std::optional<Json> number(const std::string &key,
                               const std::string &label,
                               double min,
                               double max,
                               std::optional<Json> fallback);
    std::optional<bool> optBool(const std::string &key, const std::string &label);
};

std::string trim(const std::string &s);
std::string toLower(std::string s);
bool isValidEmail(const std::string &email);
// Normalised form used as the account key.
std::string normaliseEmail(const std::string &email);
// Rejects control characters, which have no place in any single-line field.
bool hasControlChars(const std::string &s, bool allowNewlines);

// Validates a list of tax components [{name, rate}] and returns its normalised JSON text.
std::string taxComponentsText(const Json &value,
                              const std::string &field,
                              FieldErrors &errors);

} // namespace tallora
