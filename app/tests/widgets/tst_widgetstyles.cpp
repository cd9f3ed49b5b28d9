/*
 * Qt Test cases for two widget helpers and two logo assets. StatusChipStyle must turn a status
 * code into a label, a text colour and a background colour. ShellTabs must map a location string
 * to a tab index by prefix. Both SVG logos must load and paint the expected pixels. Each slot
 * ending in _data builds a table that its partner slot reads back by name with QFETCH, and Qt Test
 * runs the partner once per row, so column names and types must match on both sides.
 */
#include "core/widgets/shelltabs.h"
#include "core/widgets/statuschipstyle.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

using namespace tallora;

class TstWidgetStyles : public QObject
{
    Q_OBJECT
private slots:
    void statusChip_data();
    void statusChip();
    void tabIndex_data();
    void tabIndex();
    void tabLocationsSelectTheirOwnTab();
    void logoAssetsRender();
};

void TstWidgetStyles::statusChip_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");

    // An empty code would make a nameless row, so it is tagged "empty"; QColor::fromRgba keeps the
    // leading alpha byte of each AARRGGBB constant.
    auto row = [](const char *status, const char *label, QRgb text, QRgb bg) {
        QTest::newRow(*status ? status : "empty")
            << QString::fromLatin1(status) << QString::fromLatin1(label)
            << QColor::fromRgba(text) << QColor::fromRgba(bg);
    };
    row("draft", "Draft", 0xFF8A90A6, 0xFFF4F6FB);
    row("unpaid", "Unpaid", 0xFFC0245E, 0xFFFDEBF1);
    row("partial", "Partial", 0xFFB06A00, 0xFFFFF4E0);
    row("paid", "Paid", 0xFF3A3AE8, 0xFFE8F5FF);
    row("sent", "Sent", 0xFF3A3AE8, 0xFFEEF0FF);
    row("accepted", "Accepted", 0xFF1A7A4A, 0xFFE8F8F0);
    row("rejected", "Rejected", 0xFFC02424, 0xFFFDEBEB);
    row("expired", "Expired", 0xFF8A90A6, 0xFFF4F6FB);
    row("converted", "Converted", 0xFF3A3AE8, 0xFFE8F5FF);
    // Unknown codes keep their raw text and take the colours of "draft".
    row("overdue", "overdue", 0xFF8A90A6, 0xFFF4F6FB);
    // Codes compare exactly: a capitalised known code is unknown.
    row("Paid", "Paid", 0xFF8A90A6, 0xFFF4F6FB);
    // The empty code is handled like any unknown one: an empty label and the draft colours.
    row("", "", 0xFF8A90A6, 0xFFF4F6FB);
}

void TstWidgetStyles::statusChip()
{
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(QColor, text);
    QFETCH(QColor, background);

    StatusChipStyle style;
    QCOMPARE(style.label(status), label);
    QCOMPARE(style.textColor(status), text);
    QCOMPARE(style.background(status), background);
}

void TstWidgetStyles::tabIndex_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("index");

    QTest::newRow("dashboard") << "/dashboard" << 0;
    QTest::newRow("documents") << "/documents" << 1;
    QTest::newRow("clients") << "/clients" << 2;
    QTest::newRow("services") << "/services" << 3;
    QTest::newRow("settings") << "/settings" << 4;
    // Everything after the tab's path is ignored, as the query string shows.
    QTest::newRow("documents with query") << "/documents?tab=invoices" << 1;
    QTest::newRow("client detail prefix") << "/clients/abc" << 2;
    QTest::newRow("settings subpage") << "/settings/tax-rates" << 4;
    // Matching is a bare string prefix with no segment boundary, so "/servicesx" still selects the
    // services tab.
    QTest::newRow("prefix without slash") << "/servicesx" << 3;
    // Locations that match no tab, including "/" and the empty string, fall back to index 0.
    QTest::newRow("root") << "/" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("unknown") << "/quotations/q1" << 0;
    QTest::newRow("not at start") << "/x/documents" << 0;
}

void TstWidgetStyles::tabIndex()
{
    QFETCH(QString, location);
    QFETCH(int, index);
    ShellTabs tabs;
    QCOMPARE(tabs.indexFor(location), index);
}

void TstWidgetStyles::tabLocationsSelectTheirOwnTab()
{
    const QStringList locations = ShellTabs::tabLocations();
    QCOMPARE(locations.size(), 5);
    // Each location returned by tabLocations must map back to its own position, so the list and
    // the matcher cannot drift apart.
    for (int i = 0; i < locations.size(); ++i)
        QCOMPARE(ShellTabs::tabIndexFor(locations.at(i)), i);
}

void TstWidgetStyles::logoAssetsRender()
{
    // Qt's SVG renderer reads only a subset of SVG: both logos must stay inside it.
    QSvgRenderer glyph(QStringLiteral(":/assets/icons/app-icon-foreground.svg"));
    QSvgRenderer full(QStringLiteral(":/assets/icons/tallora-icon-on-brand.svg"));
    QVERIFY(glyph.isValid());
    QVERIFY(full.isValid());

    auto render = [](QSvgRenderer &r) {
        // A transparent 100x100 canvas: pixels the SVG leaves unpainted keep alpha 0, which the
        // cut-out and corner checks rely on; the renderer scales the drawing to the whole image.
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        r.render(&p);
        return image;
    };
    const QImage g = render(glyph);
    QCOMPARE(g.pixelColor(30, 70), QColor(Qt::white)); // sheet body
    QCOMPARE(g.pixelColor(50, 60).alpha(), 0);         // the "T" is cut out
    QCOMPARE(g.pixelColor(5, 5).alpha(), 0);           // transparent around

    const QImage f = render(full);
    QCOMPARE(f.pixelColor(1, 1).alpha(), 0);                   // rounded tile corner
    QCOMPARE(f.pixelColor(36, 64), QColor(Qt::white));        // glyph body on the tile
    const QColor topLeft = f.pixelColor(12, 12);
    const QColor bottomRight = f.pixelColor(88, 88);
    QCOMPARE(topLeft.alpha(), 255);
    // The sampled tile colour only has to lie near the given channel values, with small tolerances
    // for the gradient and antialiasing.
    QVERIFY(qAbs(topLeft.red() - 0x3A) <= 12 && qAbs(topLeft.blue() - 0xE8) <= 8);
    QVERIFY(bottomRight.red() > topLeft.red()); // towards the violet 0x6366F1
}

// QTEST_MAIN supplies main() and the application object; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstWidgetStyles)
#include "tst_widgetstyles.moc"
