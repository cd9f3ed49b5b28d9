/*
 * Supplies epoch seconds: SystemClock from the wall clock, FileClock by rereading its file on each
 * call and falling back to the system clock whenever the content is unreadable or unparsable.
 */
#include "core/clock.h"

#include "core/dates.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace tallora {

std::int64_t SystemClock::now() const
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

FileClock::FileClock(std::string path)
    : m_path(std::move(path))
{}

std::int64_t FileClock::now() const
{
    std::ifstream in(m_path);
    std::string text;
    if (!in || !std::getline(in, text))
        return m_system.now();
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (auto epoch = parseIsoTimestamp(text))
        return *epoch;
    try {
        std::size_t used = 0;
        // The whole line must be an integer: "12abc" is rejected, and stoll's throws on
        // non-numbers or overflow also fall back.
        long long v = std::stoll(text, &used);
        if (used == text.size())
            return v;
    } catch (...) {
    }
    return m_system.now();
}

} // namespace tallora
