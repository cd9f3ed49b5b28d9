/*
 * Registers every TTF found under the fonts resource directory, searching subdirectories too, and
 * then sets the Quick Controls style and the application font.
 */
#include "core/widgets/fonts.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickStyle>
#include <cstdio>

namespace tallora {

bool loadBundledFonts()
{
    bool ok = true;
    QDirIterator it(QStringLiteral(":/assets/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int found = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        ++found;
        // A negative id means the file was refused; the loop goes on so that every failing file
        // gets its own line.
        if (QFontDatabase::addApplicationFont(path) < 0) {
            std::fprintf(stderr, "tallora: cannot load bundled font %s\n", qPrintable(path));
            ok = false;
        }
    }
    // An empty directory is a failure even though no single load failed.
    if (found == 0) {
        std::fprintf(stderr, "tallora: no bundled fonts under :/assets/fonts\n");
        return false;
    }
    return ok;
}

bool prepareLook()
{
    // Style and font are set even when the fonts fail; only the result reports it.
    const bool fontsOk = loadBundledFonts();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(15);
    QGuiApplication::setFont(font);
    return fontsOk;
}

} // namespace tallora
