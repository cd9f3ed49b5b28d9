#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tallora {

class Clock;

struct RateLimits
{
    int perAddressInterval = 30;  // seconds between two code requests for one e-mail
    int perAddressPerHour = 5;
    int perClientPerHour = 50;    // code requests from one client IP
    int failuresBeforeBackoff = 20;
    int backoffStart = 30;        // seconds, doubled per further failure
    int backoffMax = 3600;

    static RateLimits relaxed();
};

// In-memory sliding windows. A restart forgets them, which only ever loosens limits for
// at most an hour; codes themselves live in the database and expire on their own.
class RateLimiter
{
public:
    RateLimiter(const Clock &clock, RateLimits limits);

    // Each returns 0 when allowed (and records the hit), else the seconds to wait.
    std::int64_t hitClient(const std::string &ip);
    std::int64_t hitAddress(const std::string &email);

    // Verification backoff after many wrong codes in a row.
    std::int64_t verifyBlockedFor(const std::string &email);
    void verifyFailed(const std::string &email);
    void verifySucceeded(const std::string &email);

private:
    struct Backoff
    {
        int failures = 0;
        std::int64_t lockedUntil = 0;
    };

    void prune(std::int64_t now);

    const Clock &m_clock;
    RateLimits m_limits;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::deque<std::int64_t>> m_clients;
    std::unordered_map<std::string, std::deque<std::int64_t>> m_addresses;
    std::unordered_map<std::string, Backoff> m_backoff;
    std::int64_t m_lastPrune = 0;
};

} // namespace tallora
