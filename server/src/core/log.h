#pragma once

#include <string_view>

namespace tallora {

// One line on stderr. Callers never pass codes, tokens or passwords.
void logLine(std::string_view text);

} // namespace tallora
