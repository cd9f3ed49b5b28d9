/*
 * Holds the request-body checks the services share. FieldErrors gathers one message per field.
 * BodyReader's readers pull typed values from a JSON body and record a message instead of
 * throwing, and throwIfAny turns all collected messages into one 422 error. Callers read every
 * field first and then call throwIfAny once, so a single response reports every problem. The ASCII
 * text helpers back both the readers and e-mail normalisation, and taxComponentsText checks and
 * rewrites a tax-component list.
 */
#include "services/validation.h"

#include <algorithm>
#include <cmath>

namespace tallora {

// A later message for the same field is dropped, so the first, most specific problem is the one
// reported.
void FieldErrors::add(const std::string &field, const std::string &message)
{
    if (!m_fields.contains(field))
        m_fields[field] = message;
}

void FieldErrors::throwIfAny() const
{
    if (m_fields.empty())
        return;
    // m_fields keeps insertion order, so begin() is the first field that failed, which becomes the
    // error's top-level message.
    const std::string first = m_fields.begin().value().get<std::string>();
    throw ApiError(422, "VALIDATION_ERROR", first, m_fields);
}

std::string trim(const std::string &s)
{
    // Only ASCII whitespace is stripped; bytes of 0x80 and up are never touched.
    const auto isSpace = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::string toLower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        // Adding 32 maps A–Z to a–z; every other byte, including UTF-8 sequences, passes through
        // unchanged.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return s;
}

bool hasControlChars(const std::string &s, bool allowNewlines)
{
    for (unsigned char c : s) {
        if (allowNewlines && (c == '\n' || c == '\r' || c == '\t'))
            continue;
        // This rejects C0 control bytes and DEL. Bytes of 0x80 and up pass, so UTF-8 text is
        // allowed.
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

bool isValidEmail(const std::string &email)
{
    if (email.size() < 3 || email.size() > 254 || hasControlChars(email, false))
        return false;
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = email.substr(at + 1);
    if (domain.empty() || domain.find('.') == std::string::npos || domain.front() == '.'
        || domain.back() == '.' || domain.find("..") != std::string::npos)
        return false;
    // These characters are refused anywhere, local part included.
    return std::none_of(email.begin(), email.end(), [](unsigned char c) {
        return c == ' ' || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '\\';
    });
}

std::string normaliseEmail(const std::string &email)
{
    return toLower(trim(email));
}

namespace {

// Single-line text is trimmed and may hold no control characters at all; free text
// (notes) is kept exactly as sent and may hold line breaks and tabs.
std::optional<std::string> readText(const Json &body,
                                    FieldErrors &errors,
                                    const std::string &key,
                                    const std::string &label,
                                    std::size_t maxLength,
                                    bool freeText)
{
    // An absent key and an explicit null are treated alike: no value and no error.
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        errors.add(key, label + " must be text.");
        return std::nullopt;
    }
    std::string v = it->get<std::string>();
    // Free text keeps its surrounding whitespace. maxLength is compared with the byte size, so
    // multi-byte UTF-8 reaches the limit in fewer characters.
    if (!freeText)
        v = trim(v);
    // An empty value is absent rather than an error. For single-line text this covers
    // whitespace-only input; whitespace-only free text survives here, so callers must trim it
    // themselves.
    if (v.empty())
        return std::nullopt;
    if (v.size() > maxLength) {
        errors.add(key, label + " can be at most " + std::to_string(maxLength) + " characters.");
        return std::nullopt;
    }
    if (hasControlChars(v, freeText)) {
        errors.add(key, label + " contains characters that are not allowed.");
        return std::nullopt;
    }
    return v;
}

} // namespace

std::optional<std::string> BodyReader::optText(const std::string &key,
                                               const std::string &label,
                                               std::size_t maxLength)
{
    return readText(body, errors, key, label, maxLength, false);
}

std::string BodyReader::requiredText(const std::string &key,
                                     const std::string &label,
                                     std::size_t maxLength,
                                     const std::string &missingMessage)
{
    // "Required" is added only when the value is missing and neither an earlier check nor optText
    // recorded anything for this key.
    const bool hadError = errors.has(key);
    auto v = optText(key, label, maxLength);
    if (!v && !hadError && !errors.has(key))
        errors.add(key, missingMessage.empty() ? label + " is required." : missingMessage);
    // On any failure this returns an empty string, so callers must rely on errors, not on the
    // value.
    return v.value_or(std::string());
}

std::optional<std::string> BodyReader::optRawText(const std::string &key,
                                                  const std::string &label,
                                                  std::size_t maxLength)
{
    return readText(body, errors, key, label, maxLength, true);
}

std::optional<std::string> BodyReader::optEmail(const std::string &key, const std::string &label)
{
    // The 254 limit matches isValidEmail. The result is trimmed but keeps its case; callers that
    // need the account key still apply normaliseEmail.
    auto v = optText(key, label, 254);
    if (v && !isValidEmail(*v)) {
        errors.add(key, "Enter a valid email address.");
        return std::nullopt;
    }
    return v;
}

std::optional<CivilDate> BodyReader::optDate(const std::string &key, const std::string &label)
{
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    // A non-string and an unparsable string give the same message.
    if (it->is_string()) {
        if (auto d = parseDate(it->get<std::string>()))
            return d;
    }
    errors.add(key, label + " must be a valid date (yyyy-MM-dd).");
    return std::nullopt;
}

std::optional<Json> BodyReader::number(const std::string &key,
                                       const std::string &label,
                                       double min,
                                       double max,
                                       std::optional<Json> fallback)
{
    auto it = body.find(key);
    // With a fallback, a missing field is fine and the fallback is returned; without one, the
    // field is required.
    if (it == body.end() || it->is_null()) {
        if (!fallback)
            errors.add(key, label + " is required.");
        return fallback;
    }
    if (!it->is_number()) {
        errors.add(key, label + " must be a number.");
        return std::nullopt;
    }
    const double v = it->get<double>();
    // Non-finite values and values outside the inclusive range fail. The original Json is
    // returned, so an integer stays an integer.
    if (!std::isfinite(v) || v < min || v > max) {
        errors.add(key, label + " must be between " + Json(min).dump() + " and " + Json(max).dump() + ".");
        return std::nullopt;
    }
    return *it;
}

std::optional<bool> BodyReader::optBool(const std::string &key, const std::string &label)
{
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_boolean()) {
        errors.add(key, label + " must be true or false.");
        return std::nullopt;
    }
    return it->get<bool>();
}

std::string taxComponentsText(const Json &value, const std::string &field, FieldErrors &errors)
{
    // No list means no tax components.
    if (value.is_null())
        return "[]";
    if (!value.is_array() || value.size() > 10) {
        errors.add(field, "Tax components must be a list of at most 10 named rates.");
        return "[]";
    }
    Json out = Json::array();
    for (const auto &c : value) {
        // The name must be non-empty once trimmed and at most 40 bytes before trimming, and the
        // rate must be a number from 0 to 100 inclusive. One bad entry rejects the whole list.
        if (!c.is_object() || !c.contains("name") || !c["name"].is_string()
            || trim(c["name"].get<std::string>()).empty() || c["name"].get<std::string>().size() > 40
            || !c.contains("rate") || !c["rate"].is_number() || c["rate"].get<double>() < 0
            || c["rate"].get<double>() > 100) {
            errors.add(field, "Each tax component needs a name and a rate from 0 to 100.");
            return "[]";
        }
        Json comp;
        // Only the trimmed name and the rate are kept; any other keys in an entry are dropped.
        comp["name"] = trim(c["name"].get<std::string>());
        comp["rate"] = c["rate"];
        out.push_back(comp);
    }
    return out.dump();
}

} // namespace tallora
