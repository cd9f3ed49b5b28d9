/*
 * Loads small QML snippets that use widgets from the Tallora.Core module into a real window, then
 * checks their visible parts, colours, geometry and signals. load wraps each snippet in a 440 by
 * 900 Window, keeps the created window in m_window and waits until it is exposed. cleanup drops
 * that window after every test. find searches the window's visual item tree by objectName, and
 * click sends a left click to an item's centre in scene coordinates. The engine is created once,
 * in initTestCase after prepareLook returns true, so every test shares its import paths.
 */
#include "core/widgets/appsnack.h"
#include "core/widgets/fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

// Links in the statically built QML module so that import Tallora.Core resolves without a plugin
// on disk.
Q_IMPORT_QML_PLUGIN(Tallora_CorePlugin)

using namespace tallora;

namespace {

// Builds a colour from an ARGB literal, so the tests write expected colours as 0xFF followed by
// six hex digits for full alpha.
QColor rgb(QRgb value)
{
    return QColor::fromRgba(value);
}

} // namespace

class TstWidgetsQml : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void fontsAreBundled();
    void themeAppliesToWindow();
    void asyncViewStates_data();
    void asyncViewStates();
    void asyncViewRetryWithoutHandler();
    void asyncViewFadesInOnlyOnAppearance();
    void buttonLoadingIgnoresClicks();
    void buttonLooks_data();
    void buttonLooks();
    void textFieldLineBreaks_data();
    void textFieldLineBreaks();
    void logoModes_data();
    void logoModes();
    void iconIsTinted();
    void snackReplacesPreviousNotice();
    void statusChipShowsTable();
    void placeholderPageBack();
    void shellTabs();
    void screenshots();

private:
    // Creates a window from QML source that imports QtQuick and Tallora.Core.
    QQuickWindow *load(const QByteArray &body, const QUrl &base = QUrl());
    QQuickItem *find(const char *objectName) const;
    static void click(QQuickItem *item);

    // Parented to the test object, so it lives for the whole run and is shared by every test.
    QQmlEngine *m_engine = nullptr;
    // Holds the current test's window. Resetting it destroys the window and all its items.
    std::unique_ptr<QQuickWindow> m_window;
};

// A false prepareLook stops the whole run. Adding qrc:/ as an import path lets the engine find
// modules placed under the resource root.
void TstWidgetsQml::initTestCase()
{
    QVERIFY(prepareLook());
    m_engine = new QQmlEngine(this);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
}

// Runs after every test function and after each data row, so no window carries over into the next
// test.
void TstWidgetsQml::cleanup()
{
    m_window.reset();
}

// Returns null when the QML fails to compile, with the errors printed, when the root is not a
// QQuickWindow, or when the window is never exposed. Callers wrap it in QVERIFY. The default base
// URL under qrc:/tst gives the snippet a location, and callers that need another directory pass
// their own.
QQuickWindow *TstWidgetsQml::load(const QByteArray &body, const QUrl &base)
{
    const QByteArray source = "import QtQuick\nimport QtQuick.Window\nimport Tallora.Core\n"
                              "Window { width: 440; height: 900; visible: true\n"
                              + body + "\n}\n";
    QQmlComponent component(m_engine);
    component.setData(source, base.isEmpty() ? QUrl(QStringLiteral("qrc:/tst/Test.qml")) : base);
    QObject *object = component.create();
    if (!object) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // Ownership is taken before the exposure check, so a window that fails to show is still
    // destroyed at cleanup.
    m_window.reset(qobject_cast<QQuickWindow *>(object));
    if (!m_window || !QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    return m_window.get();
}

// Searches breadth-first, so when two items share a name the one nearest the root wins. Returns
// null when no window is loaded or nothing matches.
QQuickItem *TstWidgetsQml::find(const char *objectName) const
{
    if (!m_window)
        return nullptr;
    // Walks the visual tree: Repeater and Loader items are not QObject children of the window.
    const QString name = QLatin1String(objectName);
    QList<QQuickItem *> pending{m_window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == name)
            return item;
        pending += item->childItems();
    }
    return nullptr;
}

void TstWidgetsQml::click(QQuickItem *item)
{
    // The centre is mapped to scene coordinates because mouseClick takes window positions, and
    // toPoint rounds it to the nearest whole pixel.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
}

// All three font families must be registered in the application font database by the time the
// tests run.
void TstWidgetsQml::fontsAreBundled()
{
    const QStringList families = QFontDatabase::families();
    QVERIFY(families.contains(QStringLiteral("Inter")));
    QVERIFY(families.contains(QStringLiteral("Space Grotesk")));
    QVERIFY(families.contains(QStringLiteral("Noto Sans")));
}

// Builds its own component rather than calling load, because the root here is an ApplicationWindow
// from QtQuick.Controls. AppTheme.applyTo runs once the component is complete and must set the
// window's colour and font. The window is owned by a local unique_ptr, not by m_window.
void TstWidgetsQml::themeAppliesToWindow()
{
    QQmlComponent component(m_engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        import Tallora.Core
        ApplicationWindow {
            width: 440; height: 900
            Component.onCompleted: AppTheme.applyTo(this)
            Label { objectName: "label"; text: "Hi" }
        }
    )", QUrl(QStringLiteral("qrc:/tst/Theme.qml")));
    std::unique_ptr<QObject> window(component.create());
    QVERIFY2(window, qPrintable(component.errorString()));
    QCOMPARE(window->property("color").value<QColor>(), rgb(0xFFF5F6FA));
    QCOMPARE(window->property("font").value<QFont>().family(), QStringLiteral("Inter"));
    // Controls inherit the window's font and palette.
    QObject *label = window->findChild<QObject *>(QStringLiteral("label"));
    QCOMPARE(label->property("font").value<QFont>().family(), QStringLiteral("Inter"));
    QCOMPARE(label->property("color").value<QColor>(), rgb(0xFF0E1224));
}

// Each row sets the status flags an AsyncView watches and names which single part should show. The
// spinner wins whenever showSpinner is set, even if data exists. An error with an empty message
// shows the generic text. The data part shows only when there is no spinner and no error.
void TstWidgetsQml::asyncViewStates_data()
{
    QTest::addColumn<bool>("showSpinner");
    QTest::addColumn<bool>("hasError");
    QTest::addColumn<QString>("errorMessage");
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<QString>("expected"); // spinner, error or data
    QTest::addColumn<QString>("errorText");

    QTest::newRow("first load") << true << false << "" << false << "spinner" << "";
    QTest::newRow("refetch of new input") << true << false << "" << true << "spinner" << "";
    QTest::newRow("service error") << false << true << "Client not found" << false << "error"
                                   << "Client not found";
    QTest::newRow("other error") << false << true << "" << false << "error"
                                 << "Something went wrong";
    // A refresh after an error keeps the error and shows no spinner.
    QTest::newRow("retry in progress") << false << true << "Offline" << false << "error"
                                       << "Offline";
    QTest::newRow("data") << false << false << "" << true << "data" << "";
    // Same flags as the row above: data already on screen with showSpinner false still shows the
    // data and no spinner.
    QTest::newRow("refresh keeps data") << false << false << "" << true << "data" << "";
}

void TstWidgetsQml::asyncViewStates()
{
    QFETCH(bool, showSpinner);
    QFETCH(bool, hasError);
    QFETCH(QString, errorMessage);
    QFETCH(bool, hasData);
    QFETCH(QString, expected);
    QFETCH(QString, errorText);

    // The status object is exposed through a window-level alias, so C++ can reach it and set its
    // properties after loading.
    QVERIFY(load(R"(
        property alias status: status
        QtObject {
            id: status
            objectName: "status"
            property bool loading: false
            property bool refreshing: false
            property bool showSpinner: false
            property bool hasError: false
            property string errorMessage
            property bool hasData: false
        }
        AsyncView {
            objectName: "view"
            anchors.fill: parent
            value: status
            content: Text { objectName: "rows"; text: "rows" }
        }
    )"));
    QObject *status = m_window->property("status").value<QObject *>();
    status->setProperty("showSpinner", showSpinner);
    // loading is kept equal to showSpinner in every row.
    status->setProperty("loading", showSpinner);
    status->setProperty("hasError", hasError);
    status->setProperty("errorMessage", errorMessage);
    status->setProperty("hasData", hasData);

    QQuickItem *spinner = find("asyncSpinner");
    QQuickItem *error = find("asyncError");
    QVERIFY(spinner && error);
    QCOMPARE(spinner->isVisible(), expected == QLatin1String("spinner"));
    QCOMPARE(error->isVisible(), expected == QLatin1String("error"));
    // Checks whether the content item is in the tree at all, not whether it is visible. Outside
    // the data state the view must not hold the content.
    QCOMPARE(find("rows") != nullptr, expected == QLatin1String("data"));
    if (expected == QLatin1String("error")) {
        QCOMPARE(find("asyncErrorText")->property("text").toString(), errorText);
        QQuickItem *retry = find("asyncRetry");
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Retry"));
        // The Retry button must sit exactly 12 below the bottom edge of the error text.
        QCOMPARE(retry->y() - (find("asyncErrorText")->y() + find("asyncErrorText")->height()),
                 12.0);
    }
}

// With no handler bound in QML, a click on Retry still emits the view's retry signal exactly once.
// The status object is a fixed literal that nothing changes.
void TstWidgetsQml::asyncViewRetryWithoutHandler()
{
    QVERIFY(load(R"(
        AsyncView {
            objectName: "view"
            anchors.fill: parent
            value: QtObject {
                property bool showSpinner: false
                property bool hasError: true
                property string errorMessage: "Offline"
                property bool hasData: false
            }
        }
    )"));
    QObject *view = find("view");
    QSignalSpy retried(view, SIGNAL(retry()));
    click(find("asyncRetry"));
    QCOMPARE(retried.size(), 1);
    // The error stays until a new result arrives.
    QVERIFY(find("asyncError")->isVisible());
}

void TstWidgetsQml::asyncViewFadesInOnlyOnAppearance()
{
    QVERIFY(load(R"(
        property alias status: fake
        QtObject {
            id: fake
            property bool showSpinner: true
            property bool hasError: false
            property string errorMessage
            property bool hasData: false
            property int revision: 0
        }
        AsyncView {
            anchors.fill: parent
            value: status
            content: Text { objectName: "rows"; text: "rows " + fake.revision }
        }
    )"));
    // Turning the spinner off and the data on makes the data part appear. Its opacity starts low
    // and must reach 1 within two seconds.
    QObject *status = m_window->property("status").value<QObject *>();
    status->setProperty("showSpinner", false);
    status->setProperty("hasData", true);
    QQuickItem *data = find("asyncData");
    QVERIFY(data->opacity() < 0.5);
    QTRY_COMPARE_WITH_TIMEOUT(data->opacity(), 1.0, 2000);
    // New data for the view on screen does not replay the fade.
    status->setProperty("revision", 1);
    // The content binding updates at once, while the data part's opacity stays at 1.
    QCOMPARE(find("rows")->property("text").toString(), QStringLiteral("rows 1"));
    QCOMPARE(data->opacity(), 1.0);
}

// A loading AppButton swallows clicks and shows its spinner, and clearing loading lets the next
// click through. With no width set, the button spans the full 440-wide window and is 52 high.
void TstWidgetsQml::buttonLoadingIgnoresClicks()
{
    QVERIFY(load(R"(
        property int clicks: 0
        AppButton {
            objectName: "button"
            y: 20
            label: "Save"
            loading: true
            onClicked: clicks++
        }
    )"));
    QQuickItem *button = find("button");
    QCOMPARE(button->width(), 440.0);
    QCOMPARE(button->height(), 52.0);
    click(button);
    QCOMPARE(m_window->property("clicks").toInt(), 0);
    QVERIFY(find("buttonSpinner")->isVisible());

    button->setProperty("loading", false);
    click(button);
    QCOMPARE(m_window->property("clicks").toInt(), 1);
}

// Each row gives the QML flags, the look the button should report, which background item should be
// visible, the fill colour to check and the label colour. An invalid QColor skips the fill check,
// as for the gradient and the outline. Outlined takes precedence over inverse, and danger changes
// the accent colour in both the filled and the outlined looks.
void TstWidgetsQml::buttonLooks_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("visibleFill"); // gradientFill, solidFill or outline
    QTest::addColumn<QColor>("fillColor");
    QTest::addColumn<QColor>("labelColor");

    QTest::newRow("filled") << QByteArray() << "filled" << "gradientFill" << QColor()
                            << QColor(Qt::white);
    QTest::newRow("danger is solid rose") << QByteArray("danger: true") << "filled" << "solidFill"
                                          << rgb(0xFFC0245E) << QColor(Qt::white);
    QTest::newRow("inverse") << QByteArray("inverse: true") << "inverse" << "solidFill"
                             << QColor(Qt::white) << rgb(0xFF3A3AE8);
    QTest::newRow("outlined and inverse looks outlined")
        << QByteArray("outlined: true; inverse: true") << "outlined" << "outline" << QColor()
        << rgb(0xFF3A3AE8);
    QTest::newRow("outlined danger") << QByteArray("outlined: true; danger: true") << "outlined"
                                     << "outline" << QColor() << rgb(0xFFC0245E);
}

void TstWidgetsQml::buttonLooks()
{
    QFETCH(QByteArray, flags);
    QFETCH(QString, look);
    QFETCH(QString, visibleFill);
    QFETCH(QColor, fillColor);
    QFETCH(QColor, labelColor);

    // The flags are pasted into the AppButton body. An empty QByteArray gives the default filled
    // button.
    QVERIFY(load("AppButton { objectName: \"button\"; label: \"Go\"; " + flags + " }"));
    QCOMPARE(find("button")->property("look").toString(), look);
    // Exactly one of the three background items must be visible.
    for (const char *name : {"gradientFill", "solidFill", "outline"})
        QCOMPARE(find(name)->isVisible(), visibleFill == QLatin1String(name));
    if (fillColor.isValid())
        QCOMPARE(find(qPrintable(visibleFill))->property("color").value<QColor>(), fillColor);
    if (look == QLatin1String("outlined")) {
        // An outlined border uses the label colour at 60% alpha and a width of 1.5. rgba() values
        // are compared so that both sides round 0.6 to the same 8-bit alpha.
        QObject *border = find("outline")->property("border").value<QObject *>();
        QColor expected = labelColor;
        expected.setAlphaF(0.6);
        QCOMPARE(border->property("color").value<QColor>().rgba(), expected.rgba());
        QCOMPARE(border->property("width").toReal(), 1.5);
    }
    QCOMPARE(find("buttonLabel")->property("color").value<QColor>(), labelColor);
}

// Types a, Return, b. With room for three lines, Return inserts a newline and emits no accepted
// signal. With one line, Return emits accepted and inserts nothing, which leaves "ab".
void TstWidgetsQml::textFieldLineBreaks_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("accepted");

    QTest::newRow("three lines take a break") << 3 << "a\nb" << 0;
    QTest::newRow("one line submits instead") << 1 << "ab" << 1;
}

void TstWidgetsQml::textFieldLineBreaks()
{
    QFETCH(int, maxLines);
    QFETCH(QString, expected);
    QFETCH(int, accepted);

    // maxLines is spliced into the QML source as a literal.
    QVERIFY(load(R"(
        property int acceptedCount: 0
        AppTextField {
            objectName: "field"
            y: 20
            label: "Notes"
            maxLines: )" + QByteArray::number(maxLines) + R"(
            onAccepted: acceptedCount++
        }
    )"));
    QQuickItem *field = find("field");
    QQuickItem *input = find("fieldInput");
    QVERIFY(input);
    // Clicks the input and waits for active focus before typing, because key events go to the item
    // that has focus.
    click(input);
    QTRY_VERIFY(input->hasActiveFocus());
    QTest::keyClick(m_window.get(), Qt::Key_A);
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QTest::keyClick(m_window.get(), Qt::Key_B);
    QCOMPARE(field->property("text").toString(), expected);
    QCOMPARE(m_window->property("acceptedCount").toInt(), accepted);
    // Focused with text: the label floats and the border turns indigo.
    QCOMPARE(find("fieldLabel")->property("color").value<QColor>(), rgb(0xFF3A3AE8));
    // A three-line field holding two lines must be taller than 45.
    if (maxLines == 3)
        QVERIFY(field->height() > 3 * 15);

    // The screen owns the text: setting it reaches the input.
    field->setProperty("text", QStringLiteral("reset"));
    QCOMPARE(input->property("text").toString(), QStringLiteral("reset"));
}

// glyphOnly overrides tile. tile shows the glyph on top of a tile. With neither flag set, only the
// complete logo shows.
void TstWidgetsQml::logoModes_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<bool>("tileShown");
    QTest::addColumn<bool>("glyphShown");
    QTest::addColumn<bool>("fullShown");

    QTest::newRow("glyphOnly wins over tile") << QByteArray("tile: true; glyphOnly: true") << false
                                              << true << false;
    QTest::newRow("glyphOnly") << QByteArray("glyphOnly: true") << false << true << false;
    QTest::newRow("tile") << QByteArray("tile: true") << true << true << false;
    QTest::newRow("complete logo") << QByteArray() << false << false << true;
}

void TstWidgetsQml::logoModes()
{
    QFETCH(QByteArray, flags);
    QFETCH(bool, tileShown);
    QFETCH(bool, glyphShown);
    QFETCH(bool, fullShown);

    QVERIFY(load("AppLogo { size: 44; " + flags + " }"));
    QQuickItem *tile = find("logoTile");
    QQuickItem *glyph = find("logoGlyph");
    QQuickItem *full = find("logoFull");
    QCOMPARE(tile->isVisible(), tileShown);
    QCOMPARE(glyph->isVisible(), glyphShown);
    QCOMPARE(full->isVisible(), fullShown);
    // Both images must load, whichever mode is shown.
    QVERIFY(glyph->property("valid").toBool());
    QVERIFY(full->property("valid").toBool());
    // Sizes scale with the size property. At size 44 the glyph is 0.72 × 44 = 31.68 wide and the
    // tile radius is 0.26 × 44 = 11.44.
    if (glyphShown)
        QCOMPARE(glyph->width(), 0.72 * 44); // about 31.7
    if (tileShown)
        QCOMPARE(tile->property("radius").toReal(), 0.26 * 44);
}

// An icon with a known name is valid and drawn in its color. An unknown name gives valid false.
void TstWidgetsQml::iconIsTinted()
{
    QVERIFY(load(R"(
        AppIcon { objectName: "icon"; width: 48; height: 48; name: "home_filled"; color: "#C0245E" }
        AppIcon { objectName: "missing"; x: 100; name: "no_such_icon" }
    )"));
    QVERIFY(find("icon")->property("valid").toBool());
    QVERIFY(!find("missing")->property("valid").toBool());
    // The grab is in device pixels, so the sample point is scaled by devicePixelRatio.
    const QImage image = m_window->grabWindow();
    // The middle of the house's roof is solid; the tint replaces the SVG's black.
    const QColor roof = image.pixelColor(QPoint(24, 16) * image.devicePixelRatio());
    QCOMPARE(roof, rgb(0xFFC0245E));
}

// AppSnack is reached through a shared instance. A second notice posted right after the first
// replaces it, so only the error stays visible, with its own background. processEvents lets
// pending events run so the host can show the notice.
void TstWidgetsQml::snackReplacesPreviousNotice()
{
    QVERIFY(load(R"(
        SnackHost { objectName: "host" }
    )"));
    QQuickItem *host = find("host");
    AppSnack::instance()->success(QStringLiteral("Settings saved"));
    AppSnack::instance()->error(QStringLiteral("Could not reach the service"));
    QCoreApplication::processEvents();

    // Counts only visible snackNotice children, since a replaced notice may still exist while
    // hidden.
    auto visibleNotices = [host] {
        QList<QQuickItem *> shown;
        for (QQuickItem *child : host->childItems())
            if (child->objectName() == QLatin1String("snackNotice") && child->isVisible())
                shown << child;
        return shown;
    };
    const QList<QQuickItem *> shown = visibleNotices();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->property("message").toString(),
             QStringLiteral("Could not reach the service"));
    QCOMPARE(shown.first()->property("background").value<QColor>(), rgb(0xFFC0245E));
    // Floating: 16 from the sides, 20 from the bottom.
    QCOMPARE(shown.first()->x(), 16.0);
    // In the 440 by 900 window the notice is 440 − 32 = 408 wide, and its bottom edge sits at 880.
    QCOMPARE(shown.first()->width(), 440.0 - 32);
    QCOMPARE(shown.first()->y() + shown.first()->height(), 900.0 - 20);

    // The notice must hide by itself within five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(visibleNotices().isEmpty(), 5000);
}

// A known status maps to a label and a pair of colours. An unknown status such as "void" shows its
// raw text with a fallback pill colour. A change of status animates the pill, so right after the
// change its scale or opacity is below 1, and the scale must settle back to 1.
void TstWidgetsQml::statusChipShowsTable()
{
    QVERIFY(load(R"(StatusChip { objectName: "chip"; status: "paid" })"));
    QQuickItem *label = find("statusLabel");
    QQuickItem *pill = find("statusPill");
    QCOMPARE(label->property("text").toString(), QStringLiteral("Paid"));
    QCOMPARE(label->property("color").value<QColor>(), rgb(0xFF3A3AE8));
    QCOMPARE(pill->property("color").value<QColor>(), rgb(0xFFE8F5FF));

    find("chip")->setProperty("status", QStringLiteral("void"));
    QCOMPARE(label->property("text").toString(), QStringLiteral("void"));
    QCOMPARE(pill->property("color").value<QColor>(), rgb(0xFFF4F6FB));
    QVERIFY(pill->scale() < 1.0 || pill->opacity() < 1.0); // the swap animates in
    QTRY_COMPARE(pill->scale(), 1.0);
}

// The back button stays hidden until canGoBack is set, and a click on it emits the page's back
// signal once.
void TstWidgetsQml::placeholderPageBack()
{
    QVERIFY(load(R"(
        PlaceholderPage { objectName: "page"; anchors.fill: parent; title: "Tax rates" }
    )"));
    QQuickItem *page = find("page");
    QQuickItem *back = find("appBarBack");
    QCOMPARE(find("appBarTitle")->property("text").toString(), QStringLiteral("Tax rates"));
    QVERIFY(!back->isVisible()); // nothing to go back to

    page->setProperty("canGoBack", true);
    QVERIFY(back->isVisible());
    QSignalSpy backs(page, SIGNAL(back()));
    click(back);
    QCOMPARE(backs.size(), 1);
}

void TstWidgetsQml::shellTabs()
{
    // The base URL is a file in the shell QML directory, so QML types in that directory are
    // available to the snippet through the implicit directory import.
    const QUrl base = QUrl::fromLocalFile(QStringLiteral(TALLORA_SHELL_QML_DIR "/Test.qml"));
    QVERIFY(load(R"(
        AppShell {
            objectName: "shell"
            anchors.fill: parent
            location: "/clients/abc"
            page: PlaceholderPage { title: "Clients" }
        }
    )", base));
    QQuickItem *shell = find("shell");
    // A sub-path of /clients selects index 2.
    QCOMPARE(shell->property("selectedIndex").toInt(), 2);
    QSignalSpy selected(shell, SIGNAL(tabSelected(QString)));

    QQuickItem *services = find("tab_services");
    QQuickItem *clients = find("tab_clients");
    QVERIFY(find("tab_dashboard") && find("tab_documents") && find("tab_settings"));
    // Five tabs share the width evenly: 440 / 5 = 88 each.
    QCOMPARE(clients->width(), 440.0 / 5);
    QCOMPARE(clients->height(), 64.0);

    // A click only emits tabSelected with that tab's root path. The selected index changes only
    // when location does.
    click(services);
    click(clients); // the selected tab goes to its location again
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("/services"));
    QCOMPARE(selected.at(1).at(0).toString(), QStringLiteral("/clients"));
    QCOMPARE(shell->property("selectedIndex").toInt(), 2); // follows location only

    // Changing location moves the highlight. The pill colour animates, so the check polls with
    // QTRY_COMPARE.
    shell->setProperty("location", QStringLiteral("/settings"));
    QQuickItem *pill = find("tab_settings")->findChild<QQuickItem *>(QStringLiteral("tabPill"));
    QVERIFY(pill);
    QTRY_COMPARE(pill->property("color").value<QColor>(), rgb(0xFFE2E0F9));
}

// Saves PNGs of the splash screen and the shell pages for visual checking. It is skipped unless
// TALLORA_SCREENSHOT_DIR names an output folder, which is created if it is absent. Each shot goes
// through load, so it replaces the previous window. reshoot instead resizes the current window to
// a new width, keeping the height at 900, and grabs it again.
void TstWidgetsQml::screenshots()
{
    const QString dir = qEnvironmentVariable("TALLORA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("set TALLORA_SCREENSHOT_DIR to save screenshots");
    QDir().mkpath(dir);
    const QUrl base = QUrl::fromLocalFile(QStringLiteral(TALLORA_SHELL_QML_DIR "/Shot.qml"));

    // QVERIFY inside a lambda returns only from the lambda, so a failed shot records the failure
    // and the next shot still runs.
    auto shoot = [&](const QByteArray &body, const QString &name) {
        QVERIFY(load(body, base));
        QTest::qWait(700); // first frames, fades and shadows settle
        QVERIFY(m_window->grabWindow().save(dir + QLatin1Char('/') + name));
    };
    auto reshoot = [&](int width, const QString &name) {
        m_window->resize(width, 900);
        QTest::qWait(500);
        QVERIFY(m_window->grabWindow().save(dir + QLatin1Char('/') + name));
    };
    shoot("SplashScreen { anchors.fill: parent }", QStringLiteral("splash.png"));
    shoot(R"(
        color: AppTheme.background
        AppShell {
            anchors.fill: parent
            location: "/dashboard"
            page: PlaceholderPage { title: "Home" }
        }
    )", QStringLiteral("shell-home.png"));
    shoot(R"(
        color: AppTheme.background
        AppShell {
            anchors.fill: parent
            location: "/documents"
            page: Rectangle {
                color: AppTheme.background
                AppBar { id: bar; title: "Documents" }
                PageContent {
                    anchors.top: bar.bottom; anchors.topMargin: 16
                    anchors.left: parent.left; anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    Column {
                        x: 16; width: parent.width - 32; spacing: 14
                        AppText { textStyle: "heading"; text: "Heading 24" }
                        AppText { textStyle: "sectionTitle"; text: "Section title 17" }
                        AppText { textStyle: "body"; width: parent.width; wrapMode: Text.Wrap
                                  text: "Body text in Inter 15 with a line height of 1.4, wrapping onto a second line." }
                        AppText { textStyle: "muted"; text: "Muted 13" }
                        ListTileCard { title: "QT-0007 · Sharma Interiors"; subtitle: "12 Mar 2025 · ₹ 1,24,500.00"
                                       trailing: StatusChip { status: "sent" } }
                        ListTileCard { title: "INV-0012 · Rao Builders"; subtitle: "2 Apr 2025"
                                       trailing: StatusChip { status: "partial" } }
                        Row { spacing: 6
                            StatusChip { status: "paid" } StatusChip { status: "unpaid" }
                            StatusChip { status: "accepted" } StatusChip { status: "overdue" } }
                        AppTextField { label: "Client name"; text: "Sharma Interiors" }
                        AppTextField { label: "Notes"; hint: "Optional"; maxLines: 2 }
                        AppButton { label: "Save quotation"; icon: "check_outlined" }
                        Row { spacing: 12; width: parent.width
                            AppButton { width: (parent.width - 12) / 2; label: "Cancel"; outlined: true }
                            AppButton { width: (parent.width - 12) / 2; label: "Delete"; danger: true } }
                        Row { spacing: 16
                            AppLogo { size: 44; tile: true }
                            AppLogo { size: 44 }
                            Rectangle { width: 44; height: 44; radius: 12; color: AppTheme.primary
                                AppLogo { anchors.centerIn: parent; size: 44; glyphOnly: true } }
                            AppButton { width: 160; label: "Sending"; loading: true } }
                    }
                }
            }
        }
        SnackHost { bottomInset: AppTheme.navBarHeight
                    Component.onCompleted: AppSnack.success("Settings saved") }
    )", QStringLiteral("shell-documents.png"));
    // Narrow and wide versions of the documents page reuse the window that is already loaded.
    reshoot(360, QStringLiteral("shell-documents-360.png"));
    reshoot(1400, QStringLiteral("shell-documents-1400.png"));
}

QTEST_MAIN(TstWidgetsQml)
#include "tst_widgetsqml.moc"
