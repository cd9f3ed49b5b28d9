#pragma once

namespace tallora {

// Registers every bundled TTF (Inter, Space Grotesk, Noto Sans) with the font database.
// Returns false, after printing one line naming the file, when any of them cannot be loaded.
bool loadBundledFonts();

// Loads the fonts, selects the Basic Quick Controls style and makes Inter 15 the
// application font. Call once before the first QML engine loads a window.
bool prepareLook();

} // namespace tallora
