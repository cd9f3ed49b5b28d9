#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tallora::crypto {

// All randomness comes from OpenSSL's CSPRNG; a failure there is fatal for the request.
std::string randomBytes(std::size_t count);
std::string randomToken(std::size_t bytes); // base64url without padding
std::string randomHex(std::size_t bytes);
std::string uuidV4();
std::string sixDigitCode(); // uniform over 000000..999999

std::string sha256Hex(std::string_view data);
std::string hmacSha256Hex(std::string_view key, std::string_view data);
bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace tallora::crypto
