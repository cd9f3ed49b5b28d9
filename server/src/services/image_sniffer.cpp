/*
 * Identifies an uploaded image's format from its leading bytes and reads its pixel width and
 * height from the header, without decoding pixel data. Each format parser returns nullopt unless
 * its signature and layout match. sniffImage tries PNG, JPEG, WebP, then GIF.
 */
#include "services/image_sniffer.h"

#include <cstdint>

namespace tallora {

namespace {

// The byte readers do no bounds checks, so each caller must first confirm that the whole field
// fits in d.
unsigned be16(std::string_view d, std::size_t p)
{
    return (static_cast<unsigned char>(d[p]) << 8) | static_cast<unsigned char>(d[p + 1]);
}
unsigned le16(std::string_view d, std::size_t p)
{
    return static_cast<unsigned char>(d[p]) | (static_cast<unsigned char>(d[p + 1]) << 8);
}
unsigned le24(std::string_view d, std::size_t p)
{
    return le16(d, p) | (static_cast<unsigned char>(d[p + 2]) << 16);
}
std::uint32_t be32(std::string_view d, std::size_t p)
{
    return (std::uint32_t(be16(d, p)) << 16) | be16(d, p + 2);
}

std::optional<ImageInfo> png(std::string_view d)
{
    // The first chunk after the 8-byte signature must be IHDR, which holds big-endian 32-bit width
    // and height at offsets 16 and 20.
    if (d.size() < 24 || d.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)
        || d.substr(12, 4) != "IHDR")
        return std::nullopt;
    return ImageInfo{"image/png", "png", be32(d, 16), be32(d, 20)};
}

std::optional<ImageInfo> gif(std::string_view d)
{
    if (d.size() < 10 || (d.substr(0, 6) != "GIF87a" && d.substr(0, 6) != "GIF89a"))
        return std::nullopt;
    return ImageInfo{"image/gif", "gif", le16(d, 6), le16(d, 8)};
}

std::optional<ImageInfo> jpeg(std::string_view d)
{
    if (d.size() < 4 || static_cast<unsigned char>(d[0]) != 0xFF
        || static_cast<unsigned char>(d[1]) != 0xD8 || static_cast<unsigned char>(d[2]) != 0xFF)
        return std::nullopt;
    // Segments are walked from just after the FF D8 start marker, and each must begin with an FF
    // byte.
    std::size_t p = 2;
    while (p + 4 <= d.size()) {
        if (static_cast<unsigned char>(d[p]) != 0xFF)
            return std::nullopt;
        const unsigned marker = static_cast<unsigned char>(d[p + 1]);
        if (marker == 0xFF) {
            ++p; // fill byte
            continue;
        }
        // Standalone markers have no length field, so only the two marker bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt; // image data before any frame header
        // The length counts itself but not the marker, hence the later jump of 2 + len.
        const unsigned len = be16(d, p + 2);
        if (len < 2)
            return std::nullopt;
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
                         && marker != 0xCC;
        if (sof) {
            if (p + 9 > d.size())
                return std::nullopt;
            // The frame header stores height (p+5) before width (p+7).
            return ImageInfo{"image/jpeg", "jpg", be16(d, p + 7), be16(d, p + 5)};
        }
        p += 2 + len;
    }
    return std::nullopt;
}

std::optional<ImageInfo> webp(std::string_view d)
{
    if (d.size() < 30 || d.substr(0, 4) != "RIFF" || d.substr(8, 4) != "WEBP")
        return std::nullopt;
    const std::string_view chunk = d.substr(12, 4);
    if (chunk == "VP8 ") {
        if (static_cast<unsigned char>(d[23]) != 0x9D || static_cast<unsigned char>(d[24]) != 0x01
            || static_cast<unsigned char>(d[25]) != 0x2A)
            return std::nullopt;
        // The top two bits of each 16-bit field are a scale code, so the mask keeps 14 bits of
        // size.
        return ImageInfo{"image/webp", "webp", le16(d, 26) & 0x3FFF, le16(d, 28) & 0x3FFF};
    }
    if (chunk == "VP8L") {
        if (static_cast<unsigned char>(d[20]) != 0x2F)
            return std::nullopt;
        // Both sizes are stored minus one in 14-bit fields; for example, a low field of 99 gives
        // width 100.
        const std::uint32_t bits = static_cast<unsigned char>(d[21])
                                   | (static_cast<unsigned char>(d[22]) << 8)
                                   | (static_cast<unsigned char>(d[23]) << 16)
                                   | (std::uint32_t(static_cast<unsigned char>(d[24])) << 24);
        return ImageInfo{"image/webp", "webp", (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    }
    if (chunk == "VP8X")
        return ImageInfo{"image/webp", "webp", le24(d, 24) + 1, le24(d, 27) + 1};
    return std::nullopt;
}

} // namespace

std::optional<ImageInfo> sniffImage(std::string_view data)
{
    for (auto fn : {png, jpeg, webp, gif}) {
        if (auto info = fn(data)) {
            // A zero size rejects the data outright rather than falling through to later formats.
            if (info->width == 0 || info->height == 0)
                return std::nullopt;
            return info;
        }
    }
    return std::nullopt;
}

} // namespace tallora
