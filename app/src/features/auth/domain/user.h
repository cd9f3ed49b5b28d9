#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace tallora {

// The signed-in person.
struct User
{
    QString id;
    QString businessId;
    QString email;

    // Throws std::invalid_argument when a field is missing or not text.
    static User fromJson(const nlohmann::json &json);
    bool operator==(const User &) const = default;
};

} // namespace tallora
