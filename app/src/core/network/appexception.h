#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>
#include <utility>

namespace tallora {

// The one error type that reaches screens: `message` is shown in full, `code` steers flows.
class AppException : public std::exception
{
public:
    explicit AppException(QString message, std::optional<QString> code = std::nullopt)
        : m_message(std::move(message))
        , m_code(std::move(code))
        , m_what(m_message.toUtf8())
    {}

    QString message() const { return m_message; }
    std::optional<QString> code() const { return m_code; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    std::optional<QString> m_code;
    QByteArray m_what;
};

} // namespace tallora
