#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tallora {

// The password-reset request: one e-mail field, then a confirmation once the service took it.
class ForgotPasswordScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// E-mail address as typed.
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    /// The request is running.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// The service accepted the request; the confirmation replaces the form.
    Q_PROPERTY(bool sent READ sent NOTIFY sentChanged)
    /// Confirmation text naming the address as it was typed.
    Q_PROPERTY(QString confirmation READ confirmation NOTIFY emailChanged)

public:
    explicit ForgotPasswordScreenState(QObject *parent = nullptr);

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    bool loading() const { return m_loading; }
    bool sent() const { return m_sent; }
    QString confirmation() const;

    // Sends the trimmed address, empty or not: the service decides.
    Q_INVOKABLE void submit();

signals:
    void emailChanged();
    void loadingChanged();
    void sentChanged();

private:
    QCoro::Task<> doSubmit(QString email);
    void setLoading(bool loading);

    QString m_email;
    bool m_loading = false;
    bool m_sent = false;
};

} // namespace tallora
