/*
 * Keeps the process-wide service base address and builds REST paths from it. The address lives in
 * one function-local static that setBaseUrl overwrites only after normalisedBaseUrl accepts the
 * input. baseUrlFromArguments picks a candidate from the command line or the environment and
 * returns it without storing it. Paths that carry an id pass it through pathSegment so it stays
 * one segment. resolveMediaUrl joins a server-relative file path to the current address with its
 * "/api" suffix removed.
 */
#include "core/network/apiendpoints.h"

#include <QProcessEnvironment>
#include <QUrl>

#include <cstdio>

namespace tallora {

namespace {

// The one mutable copy of the address, created from defaultBaseUrl on first call; setBaseUrl
// writes through the returned reference.
QString &currentBaseUrl()
{
    static QString url = ApiEndpoints::defaultBaseUrl;
    return url;
}

// An absolute http(s) address with a host, without trailing slashes.
std::optional<QString> normalisedBaseUrl(const QString &value)
{
    // Surrounding whitespace is trimmed first, and StrictMode refuses malformed input instead of
    // repairing it; an empty host rules out relative paths.
    const QUrl url(value.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // A query or fragment would sit in front of every appended path, so such addresses are
    // refused.
    if (url.hasQuery() || url.hasFragment())
        return std::nullopt;
    QString text = url.toString();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

void reportRejected(const QString &source, const QString &value)
{
    // Only reports; each caller decides what to use instead.
    std::fprintf(stderr,
                 "tallora: ignoring %s \"%s\": the service address must be an absolute http:// "
                 "or https:// URL; using %s\n",
                 qPrintable(source), qPrintable(value), qPrintable(ApiEndpoints::defaultBaseUrl));
}

} // namespace

QString ApiEndpoints::baseUrl()
{
    return currentBaseUrl();
}

bool ApiEndpoints::setBaseUrl(const QString &url)
{
    // The stored address changes only on success, so a refused value leaves the previous address
    // in place.
    const auto normalised = normalisedBaseUrl(url);
    if (!normalised) {
        reportRejected(QStringLiteral("service address"), url);
        return false;
    }
    currentBaseUrl() = *normalised;
    return true;
}

QString ApiEndpoints::baseUrlFromArguments(const QStringList &args)
{
    const QString option = QStringLiteral("--api-base");
    std::optional<QString> fromOption;
    // Every argument is scanned, so when the option appears more than once the last occurrence
    // wins, in either the two-word or the "=" form.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == option) {
            // A trailing "--api-base" with nothing after it ends at once with the default; the
            // environment is not consulted.
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "tallora: --api-base needs a URL; using %s\n",
                             qPrintable(defaultBaseUrl));
                return defaultBaseUrl;
            }
            fromOption = args.at(i + 1);
            ++i;
        } else if (arg.startsWith(option + QLatin1Char('='))) {
            fromOption = arg.mid(option.size() + 1);
        }
    }
    // An option that was given but refused falls back to the default, not to TALLORA_API_BASE.
    if (fromOption) {
        if (const auto url = normalisedBaseUrl(*fromOption))
            return *url;
        reportRejected(QStringLiteral("--api-base"), *fromOption);
        return defaultBaseUrl;
    }

    const auto env = QProcessEnvironment::systemEnvironment();
    // The variable is read only when no option was given; a present but empty or invalid value is
    // reported and the default is used.
    if (env.contains(QStringLiteral("TALLORA_API_BASE"))) {
        const QString value = env.value(QStringLiteral("TALLORA_API_BASE"));
        if (const auto url = normalisedBaseUrl(value))
            return *url;
        reportRejected(QStringLiteral("TALLORA_API_BASE"), value);
    }
    return defaultBaseUrl;
}

QString ApiEndpoints::pathSegment(const QString &id)
{
    // Ordinary ids such as "42" are returned as they are. '%' is included so that "a%2Fb" is sent
    // as "a%252Fb" instead of being read as an escape.
    const bool changesPath = id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('?'))
                             || id.contains(QLatin1Char('#')) || id.contains(QLatin1Char('%'))
                             || id == QLatin1String(".") || id == QLatin1String("..");
    if (!changesPath)
        return id;
    // Dots are unreserved and stay as they are under percent-encoding, so "." and ".."
    // are spelled out explicitly.
    if (id == QLatin1String("."))
        return QStringLiteral("%2E");
    if (id == QLatin1String(".."))
        return QStringLiteral("%2E%2E");
    // Everything but unreserved characters is escaped from the UTF-8 bytes, so "a/b" becomes
    // "a%2Fb"; the result is pure ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString ApiEndpoints::client(const QString &id)
{
    // client("42") gives "/clients/42"; the base address is joined later by the client.
    return clients + QLatin1Char('/') + pathSegment(id);
}

QString ApiEndpoints::clientDocuments(const QString &id)
{
    return client(id) + QStringLiteral("/documents");
}

QString ApiEndpoints::service(const QString &id)
{
    return services + QLatin1Char('/') + pathSegment(id);
}

QString ApiEndpoints::taxRate(const QString &id)
{
    return taxRates + QLatin1Char('/') + pathSegment(id);
}

QString ApiEndpoints::quotation(const QString &id)
{
    return quotations + QLatin1Char('/') + pathSegment(id);
}

QString ApiEndpoints::quotationStatus(const QString &id)
{
    return quotation(id) + QStringLiteral("/status");
}

QString ApiEndpoints::quotationSend(const QString &id)
{
    return quotation(id) + QStringLiteral("/send");
}

QString ApiEndpoints::quotationConvert(const QString &id)
{
    return quotation(id) + QStringLiteral("/convert");
}

QString ApiEndpoints::invoice(const QString &id)
{
    return invoices + QLatin1Char('/') + pathSegment(id);
}

QString ApiEndpoints::invoicePayments(const QString &id)
{
    return invoice(id) + QStringLiteral("/payments");
}

QString ApiEndpoints::invoiceSend(const QString &id)
{
    return invoice(id) + QStringLiteral("/send");
}

const QSet<QString> &ApiEndpoints::authPaths()
{
    // Built once on first call. isAuthPath matches whole strings only, so "/auth/me",
    // "/auth/logout", the OTP paths, and any path with a trailing slash are not in the set.
    static const QSet<QString> paths{authRegister, authLogin, authRefresh, authForgotPassword,
                                     authResetPassword};
    return paths;
}

bool ApiEndpoints::isAuthPath(const QString &path)
{
    return authPaths().contains(path);
}

QString ApiEndpoints::resolveMediaUrl(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (path.startsWith(QLatin1String("http")))
        return path;
    QString base = baseUrl();
    if (base.endsWith(QLatin1String("/api/")))
        base.chop(5);
    else if (base.endsWith(QLatin1String("/api")))
        base.chop(4);
    return base + path;
}

} // namespace tallora
