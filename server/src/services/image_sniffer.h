#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallora {

struct ImageInfo
{
    std::string contentType;
    std::string extension;
    unsigned width = 0;
    unsigned height = 0;
};

// Recognises PNG, JPEG, WebP and GIF by their magic bytes and reads the pixel size from
// the header. Anything else, or a header too short to hold a size, gives nothing.
std::optional<ImageInfo> sniffImage(std::string_view data);

} // namespace tallora
