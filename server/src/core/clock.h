#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tallora {

// Seconds since the Unix epoch. Behind an interface so tests can move time forward
// instead of sleeping through code expiry and rate-limit windows.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual std::int64_t now() const = 0;
};

class SystemClock : public Clock
{
public:
    std::int64_t now() const override;
};

// Reads the current time from a file on every call: epoch seconds, or an ISO 8601
// UTC timestamp. Falls back to the system clock while the file is missing or unreadable.
class FileClock : public Clock
{
public:
    explicit FileClock(std::string path);
    std::int64_t now() const override;

private:
    std::string m_path;
    SystemClock m_system;
};

} // namespace tallora
