#pragma once

#include <string>
#include <string_view>

namespace tallora {

// Lower-cases UTF-8 for case-insensitive search: ASCII, Latin-1, Latin Extended-A, Greek
// and Cyrillic capitals. Invalid bytes pass through unchanged.
std::string foldCase(std::string_view utf8);

} // namespace tallora
