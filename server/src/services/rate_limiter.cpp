/*
 * Keeps per-client-IP and per-e-mail deques of request times, each trimmed to the last 3600
 * seconds, plus a per-e-mail count of failed code checks with a lock-until time. Every public
 * method takes the one mutex, so dropOld and prune only ever run under it. hitClient also calls
 * prune, which at most every 600 seconds sweeps all three maps, dropping emptied queues and
 * backoff entries whose lock ended more than a day ago. hitAddress and the verify methods never
 * prune.
 */
#include "services/rate_limiter.h"

#include "core/clock.h"

#include <algorithm>

namespace tallora {

// Only the request limits are lifted; failuresBeforeBackoff, backoffStart and backoffMax keep
// their defaults, so verification backoff still applies.
RateLimits RateLimits::relaxed()
{
    RateLimits r;
    r.perAddressInterval = 0;
    r.perAddressPerHour = 1000000;
    r.perClientPerHour = 1000000;
    return r;
}

RateLimiter::RateLimiter(const Clock &clock, RateLimits limits)
    : m_clock(clock)
    , m_limits(limits)
{}

namespace {

// Times are pushed in arrival order, so the oldest is at the front; a time exactly 3600 seconds
// old already counts as expired.
void dropOld(std::deque<std::int64_t> &q, std::int64_t now)
{
    while (!q.empty() && q.front() <= now - 3600)
        q.pop_front();
}

} // namespace

void RateLimiter::prune(std::int64_t now)
{
    // The first call prunes at once because m_lastPrune starts at 0.
    if (now - m_lastPrune < 600)
        return;
    m_lastPrune = now;
    for (auto *map : {&m_clients, &m_addresses}) {
        for (auto it = map->begin(); it != map->end();) {
            dropOld(it->second, now);
            it = it->second.empty() ? map->erase(it) : std::next(it);
        }
    }
    for (auto it = m_backoff.begin(); it != m_backoff.end();)
        it = it->second.lockedUntil < now - 86400 ? m_backoff.erase(it) : std::next(it);
}

std::int64_t RateLimiter::hitClient(const std::string &ip)
{
    std::lock_guard lock(m_mutex);
    const auto now = m_clock.now();
    prune(now);
    auto &q = m_clients[ip];
    dropOld(q, now);
    // A full window waits until its oldest hit ages out. With a limit of 50, oldest hit 100 and
    // now 1000, the wait is 100 + 3600 - 1000 = 2700. The max keeps it at least 1, since 0 means
    // allowed, and a refused hit is not recorded.
    if (static_cast<int>(q.size()) >= m_limits.perClientPerHour)
        return std::max<std::int64_t>(1, q.front() + 3600 - now);
    q.push_back(now);
    return 0;
}

std::int64_t RateLimiter::hitAddress(const std::string &email)
{
    std::lock_guard lock(m_mutex);
    const auto now = m_clock.now();
    auto &q = m_addresses[email];
    dropOld(q, now);
    // The spacing rule is checked before the hourly cap. With an interval of 30, last hit 100 and
    // now 110, the wait is 20.
    if (!q.empty() && now - q.back() < m_limits.perAddressInterval)
        return std::max<std::int64_t>(1, q.back() + m_limits.perAddressInterval - now);
    if (static_cast<int>(q.size()) >= m_limits.perAddressPerHour)
        return std::max<std::int64_t>(1, q.front() + 3600 - now);
    q.push_back(now);
    return 0;
}

std::int64_t RateLimiter::verifyBlockedFor(const std::string &email)
{
    std::lock_guard lock(m_mutex);
    auto it = m_backoff.find(email);
    if (it == m_backoff.end())
        return 0;
    const auto now = m_clock.now();
    return it->second.lockedUntil > now ? it->second.lockedUntil - now : 0;
}

void RateLimiter::verifyFailed(const std::string &email)
{
    std::lock_guard lock(m_mutex);
    auto &b = m_backoff[email];
    ++b.failures;
    if (b.failures >= m_limits.failuresBeforeBackoff) {
        // With the defaults, the 20th failure locks for 30 s, the 21st for 60, the 25th for 960
        // and the 27th for 3840, which is capped at 3600. Capping the shift at 20 keeps it well
        // inside 64 bits.
        const int extra = std::min(b.failures - m_limits.failuresBeforeBackoff, 20);
        const std::int64_t wait = std::min<std::int64_t>(
            m_limits.backoffMax, static_cast<std::int64_t>(m_limits.backoffStart) << extra);
        b.lockedUntil = m_clock.now() + wait;
    }
}

// Success forgets the failure count entirely, so the next run of failures starts from zero.
void RateLimiter::verifySucceeded(const std::string &email)
{
    std::lock_guard lock(m_mutex);
    m_backoff.erase(email);
}

} // namespace tallora
