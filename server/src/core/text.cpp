/*
 * Folds case for search. foldCase decodes each UTF-8 sequence by hand, lower maps the code point
 * through fixed ranges of capitals, and append re-encodes the result. Each mapping keeps the same
 * encoded length, so the output is as long as the input.
 */
#include "core/text.h"

namespace tallora {

namespace {

char32_t lower(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    // These capitals sit 32 code points below their small letters. 0xD7 and 0x3A2 are excluded
    // from the ranges.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        || (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs are even/odd, except the run 0x139..0x148 and 0x179..0x17E which are odd/even.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // These five code points are returned unchanged. Among the others, 0x100 becomes 0x101 and
        // 0x139 becomes 0x13A.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        if (oddUpper ? (c % 2 == 1) : (c % 2 == 0))
            return c + 1;
    }
    return c;
}

void append(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string foldCase(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = s[i];
        // The lead byte's top bits give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3
        // and 11110xxx is 4. A continuation byte or 0xF8 and above gives 0.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // A bad lead byte or a sequence cut off by the end is copied as is, and decoding resumes
        // at the next byte.
        if (len == 0 || i + len > s.size()) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // The mask 0xFF >> (len + 1) keeps the payload bits: 0x1F for two bytes, 0x0F for three
        // and 0x07 for four.
        char32_t c = len == 1 ? b : b & (0xFF >> (len + 1));
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char cont = s[i + k];
            if ((cont & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (cont & 0x3F);
        }
        if (!ok) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        append(out, lower(c));
        i += len;
    }
    return out;
}

} // namespace tallora
