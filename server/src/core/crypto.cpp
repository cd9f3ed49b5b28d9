/*
 * Turns OpenSSL's random generator and digests into text values. randomBytes is the only source of
 * randomness. The token, hex, UUID and code helpers reshape its bytes, and the digest helpers
 * render their output through toHex. A generator or HMAC failure is thrown as std::runtime_error.
 */
#include "core/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <stdexcept>

namespace tallora::crypto {

namespace {

std::string toHex(const unsigned char *data, std::size_t n)
{
    static const char hex[] = "0123456789abcdef";
    // Each byte becomes two lowercase characters, high nibble first, so 0xAF gives "af" and the
    // output is exactly twice the input length.
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = hex[data[i] >> 4];
        out[2 * i + 1] = hex[data[i] & 0xF];
    }
    return out;
}

} // namespace

std::string randomBytes(std::size_t count)
{
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("CSPRNG failure");
    return out;
}

std::string randomToken(std::size_t bytes)
{
    static const char alphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const std::string raw = randomBytes(bytes);
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : raw) {
        // Bits queue in buffer and leave six at a time from the top. High bits shifted out past
        // the top are never read again, so unsigned wraparound does no harm. For 32 bytes, 256
        // bits give 42 characters with 4 bits left over.
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += alphabet[(buffer >> bits) & 0x3F];
        }
    }
    // Leftover bits are padded with zero bits on the right into one last character, so 32 bytes
    // give 43 characters.
    if (bits > 0)
        out += alphabet[(buffer << (6 - bits)) & 0x3F];
    return out;
}

std::string randomHex(std::size_t bytes)
{
    const std::string raw = randomBytes(bytes);
    return toHex(reinterpret_cast<const unsigned char *>(raw.data()), raw.size());
}

std::string uuidV4()
{
    std::string b = randomBytes(16);
    // Sets the version nibble to 4 and the top two bits of byte 8 to 10, the fixed fields of a
    // version 4 UUID. The other 122 bits stay random.
    b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
    const std::string h = toHex(reinterpret_cast<const unsigned char *>(b.data()), 16);
    return h.substr(0, 8) + '-' + h.substr(8, 4) + '-' + h.substr(12, 4) + '-' + h.substr(16, 4)
           + '-' + h.substr(20, 12);
}

std::string sixDigitCode()
{
    // Rejection sampling keeps every code equally likely.
    const std::uint32_t limit = 4294000000u; // largest multiple of 10^6 below 2^32
    for (;;) {
        const std::string raw = randomBytes(4);
        std::uint32_t v = 0;
        for (unsigned char c : raw)
            v = (v << 8) | c;
        // Values at or above the limit are drawn again. Below it every remainder is equally
        // likely, e.g. 1234567 gives "234567".
        if (v < limit) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%06u", v % 1000000u);
            return buf;
        }
    }
}

std::string sha256Hex(std::string_view data)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(data.data()), data.size(), digest);
    return toHex(digest, sizeof digest);
}

std::string hmacSha256Hex(std::string_view key, std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(),
              key.data(),
              static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char *>(data.data()),
              data.size(),
              digest,
              &len))
        throw std::runtime_error("HMAC failure");
    return toHex(digest, len);
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace tallora::crypto
