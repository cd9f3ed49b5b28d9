#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace tallora::json {

// Readers for record JSON: an absent key and a null read alike; a wrong type is an error
// (std::invalid_argument), so a malformed success body never passes as a valid record.

inline const nlohmann::json &objectAt(const nlohmann::json &json, const char *key)
{
    if (!json.is_object())
        throw std::invalid_argument("expected a JSON object");
    auto it = json.find(key);
    if (it == json.end() || !it->is_object())
        throw std::invalid_argument(std::string("'") + key + "' must be an object");
    return *it;
}

inline std::optional<QString> optionalText(const nlohmann::json &json, const char *key)
{
    if (!json.is_object())
        throw std::invalid_argument("expected a JSON object");
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::invalid_argument(std::string("'") + key + "' must be text");
    return QString::fromStdString(it->get<std::string>());
}

inline QString requiredText(const nlohmann::json &json, const char *key)
{
    auto value = optionalText(json, key);
    if (!value)
        throw std::invalid_argument(std::string("'") + key + "' is required");
    return *value;
}

inline QString textOr(const nlohmann::json &json, const char *key, const QString &fallback)
{
    return optionalText(json, key).value_or(fallback);
}

inline nlohmann::json nullable(const std::optional<QString> &value)
{
    return value ? nlohmann::json(value->toStdString()) : nlohmann::json(nullptr);
}

} // namespace tallora::json
