/*
 * Writes each line with one locked fwrite and flush, so lines written through logLine from
 * concurrent requests do not interleave.
 */
#include "core/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace tallora {

void logLine(std::string_view text)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace tallora
