#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace tallora {

// The service's base address and every REST path, relative to it.
class ApiEndpoints
{
public:
    static inline const QString defaultBaseUrl = QStringLiteral("http://127.0.0.1:8787/api");

    static QString baseUrl();
    // Accepts only an absolute http(s) address; anything else is refused with a message on
    // stderr and the current address is kept. Returns whether the address was taken.
    static bool setBaseUrl(const QString &url);
    // `--api-base <url>` (or `--api-base=<url>`) wins over TALLORA_API_BASE, which wins over
    // the default. An unusable value is reported on stderr and the default is returned.
    static QString baseUrlFromArguments(const QStringList &args);

    static inline const QString authOtpRequest = QStringLiteral("/auth/otp/request");
    static inline const QString authOtpVerify = QStringLiteral("/auth/otp/verify");
    static inline const QString authMe = QStringLiteral("/auth/me");
    static inline const QString authLogout = QStringLiteral("/auth/logout");
    static inline const QString authForgotPassword = QStringLiteral("/auth/forgot-password");
    static inline const QString authRefresh = QStringLiteral("/auth/refresh");
    static inline const QString authRegister = QStringLiteral("/auth/register");
    static inline const QString authLogin = QStringLiteral("/auth/login");
    static inline const QString authResetPassword = QStringLiteral("/auth/reset-password");
    static inline const QString business = QStringLiteral("/business");
    static inline const QString businessLogo = QStringLiteral("/business/logo");
    static inline const QString clients = QStringLiteral("/clients");
    static inline const QString services = QStringLiteral("/services");
    static inline const QString taxRates = QStringLiteral("/tax-rates");
    static inline const QString quotations = QStringLiteral("/quotations");
    static inline const QString invoices = QStringLiteral("/invoices");
    static inline const QString dashboardStats = QStringLiteral("/dashboard/stats");
    static inline const QString dashboardRecent = QStringLiteral("/dashboard/recent");
    static inline const QString support = QStringLiteral("/support");

    static QString client(const QString &id);
    static QString clientDocuments(const QString &id);
    static QString service(const QString &id);
    static QString taxRate(const QString &id);
    static QString quotation(const QString &id);
    static QString quotationStatus(const QString &id);
    static QString quotationSend(const QString &id);
    static QString quotationConvert(const QString &id);
    static QString invoice(const QString &id);
    static QString invoicePayments(const QString &id);
    static QString invoiceSend(const QString &id);

    // Paths that go without a bearer token and are never refreshed.
    static const QSet<QString> &authPaths();
    static bool isAuthPath(const QString &path);

    // Absolute address of a stored file (such as the logo); a null or empty path gives "".
    static QString resolveMediaUrl(const QString &path);

    // An id as it goes into a path: unchanged, unless it would change the path's shape.
    static QString pathSegment(const QString &id);
};

} // namespace tallora
