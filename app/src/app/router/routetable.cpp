/*
 * Holds the in-app routes in two function-local static lists, top-level and tabs, and matches
 * locations against them. Matching strips the query and fragment and any trailing slashes, splits
 * the path into segments, and tries each pattern in list order; the first hit wins. A RouteMatch
 * points into these vectors. The shown code never resizes them, and setScreen() only rewrites a
 * field in place, so those pointers stay valid.
 */
#include "app/router/routetable.h"

#include <QRegularExpression>
#include <QStringList>

namespace tallora::RouteTable {

namespace {

// Shared by every route that has no screen of its own until setScreen() replaces it.
const QString kPlaceholder = QStringLiteral("qrc:/Tallora/Core/PlaceholderPage.qml");

std::vector<Route> &topLevelMutable()
{
    // Order decides overlaps: "/quotations/new" fits both "/quotations/new" and "/quotations/:id"
    // and becomes quotationNew because that route is listed earlier; "/clients/new" works the same
    // way.
    static std::vector<Route> routes = {
        {"/", "splash", "qrc:/Tallora/App/SplashScreen.qml", "Tallora"},
        {"/login", "login", "qrc:/Tallora/Auth/LoginScreen.qml", "Log in"},
        {"/onboarding", "onboarding", "qrc:/Tallora/Auth/OnboardingScreen.qml", "Welcome"},
        {"/forgot-password", "forgotPassword", "qrc:/Tallora/Auth/ForgotPasswordScreen.qml", "Reset password"},
        {"/otp-verify", "otpVerify", "qrc:/Tallora/Auth/OtpVerificationScreen.qml", "Enter the code"},
        {"/setup", "setup", "qrc:/Tallora/Auth/ProfileSetupScreen.qml", "Tell us about your business"},
        {"/quotations/new", "quotationNew", kPlaceholder, "New Quotation"},
        {"/quotations/:id", "quotationDetail", kPlaceholder, "Quotation"},
        {"/quotations/:id/pdf", "quotationPdf", kPlaceholder, "Quotation PDF"},
        {"/quotations/:id/edit", "quotationEdit", kPlaceholder, "Edit Quotation"},
        {"/invoices/new", "invoiceNew", kPlaceholder, "New Invoice"},
        {"/invoices/:id", "invoiceDetail", kPlaceholder, "Invoice"},
        {"/invoices/:id/pdf", "invoicePdf", kPlaceholder, "Invoice PDF"},
        {"/invoices/:id/edit", "invoiceEdit", kPlaceholder, "Edit Invoice"},
        {"/rate-card", "rateCard", kPlaceholder, "Rate Card"},
        {"/tax-rates", "taxRates", kPlaceholder, "Tax Rates"},
        {"/clients/new", "clientNew", kPlaceholder, "Add Client"},
        {"/clients/:id", "clientDetail", kPlaceholder, "Client"},
    };
    return routes;
}

std::vector<Route> &tabsMutable()
{
    // The tab indices 0 to 4 follow this order and are what TabIndexRole reports.
    static std::vector<Route> routes = {
        {"/dashboard", "dashboard", kPlaceholder, "Home", 0},
        {"/documents", "documents", kPlaceholder, "Documents", 1},
        {"/clients", "clients", kPlaceholder, "Clients", 2},
        {"/services", "services", kPlaceholder, "Services", 3},
        {"/settings", "settings", kPlaceholder, "Settings", 4},
    };
    return routes;
}

// Matches one pattern segment by segment; ":id" takes any one non-empty segment.
bool matchPattern(const QString &pattern, const QStringList &segments, QVariantMap &params)
{
    // Skipping empty parts drops the leading slash. Example: "/quotations/:id/pdf" gives
    // ["quotations", ":id", "pdf"]; against "/quotations/42/pdf" it matches with params {id:
    // "42"}.
    const QStringList parts = pattern.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() != segments.size())
        return false;
    QVariantMap found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].startsWith(u':'))
            found.insert(parts[i].mid(1), segments[i]);
        else if (parts[i] != segments[i])
            return false;
    }
    // Params are written only on a full match, so a pattern that fails halfway leaves the caller's
    // map untouched.
    params = found;
    return true;
}

} // namespace

const std::vector<Route> &topLevel() { return topLevelMutable(); }
const std::vector<Route> &tabs() { return tabsMutable(); }

QString pathOf(const QString &location)
{
    // The cut is at the first '?' or '#': "/clients/7?tab=a#x" gives "/clients/7".
    const qsizetype cut = location.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    return cut < 0 ? location : location.left(cut);
}

RouteMatch match(const QString &location)
{
    RouteMatch m;
    m.location = location;
    QString path = pathOf(location);
    // A trailing slash names the same location ("/clients/" is "/clients").
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // Empty segments are skipped, so "/clients//7" matches "/clients/:id", and "/" gives no
    // segments and matches only the splash.
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    // The shell's tabs sit at position 7 of the declaration order; no two routes overlap,
    // so checking the top-level routes first and the tabs after gives the same result.
    for (const auto *list : {&topLevel(), &tabs()}) {
        for (const Route &r : *list) {
            if (matchPattern(r.pattern, segments, m.params)) {
                m.route = &r;
                return m;
            }
        }
    }
    // No route matches: route stays null, params stay empty and the full location is kept for the
    // not-found page.
    return m;
}

void setScreen(const QString &routeName, const QString &screenUrl)
{
    // Every route with that name is changed; an unknown name changes nothing.
    for (auto *list : {&topLevelMutable(), &tabsMutable()})
        for (Route &r : *list)
            if (r.name == routeName)
                r.screen = screenUrl;
}

} // namespace tallora::RouteTable
