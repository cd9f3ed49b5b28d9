/*
 * Builds a User from the text keys id, business_id and email; each is required, so a missing, null
 * or non-text value throws std::invalid_argument.
 */
#include "features/auth/domain/user.h"

#include "features/auth/domain/jsonread.h"

namespace tallora {

User User::fromJson(const nlohmann::json &j)
{
    return User{json::requiredText(j, "id"),
                json::requiredText(j, "business_id"),
                json::requiredText(j, "email")};
}

} // namespace tallora
