#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tallora {

class Navigator;

// The sign-in screen: log-in and sign-up modes, the checks before a code is asked for, and the
// push of the code screen once the service has sent one.
class LoginScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// True in sign-up mode (business fields shown), false in log-in mode.
    Q_PROPERTY(bool signUpMode READ signUpMode WRITE setSignUpMode NOTIFY signUpModeChanged)
    /// A code request is running; the main button spins and ignores presses.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// Business name as typed (sign-up only).
    Q_PROPERTY(QString businessName READ businessName WRITE setBusinessName NOTIFY businessNameChanged)
    /// Owner's full name as typed (sign-up only).
    Q_PROPERTY(QString fullName READ fullName WRITE setFullName NOTIFY fullNameChanged)
    /// E-mail address as typed.
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    /// Two-line heading of the current mode.
    Q_PROPERTY(QString title READ title NOTIFY signUpModeChanged)
    /// Line under the heading for the current mode.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY signUpModeChanged)
    /// Caption of the main button for the current mode.
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY signUpModeChanged)
    /// Question that precedes the link to the other mode.
    Q_PROPERTY(QString switchPrompt READ switchPrompt NOTIFY signUpModeChanged)
    /// Highlighted part of the link to the other mode.
    Q_PROPERTY(QString switchAction READ switchAction NOTIFY signUpModeChanged)
    /// Where the screen navigates: an object that implements Navigator (the page's router).
    Q_PROPERTY(QObject *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)

public:
    explicit LoginScreenState(QObject *parent = nullptr);

    bool signUpMode() const { return m_signUpMode; }
    void setSignUpMode(bool signUp);
    bool loading() const { return m_loading; }
    QString businessName() const { return m_businessName; }
    void setBusinessName(const QString &name);
    QString fullName() const { return m_fullName; }
    void setFullName(const QString &name);
    QString email() const { return m_email; }
    void setEmail(const QString &email);

    QString title() const;
    QString subtitle() const;
    QString submitLabel() const;
    QString switchPrompt() const;
    QString switchAction() const;

    QObject *navigator() const { return m_navigator; }
    void setNavigator(QObject *navigator);

    // Whole-text match of "^[^@\s]+@[^@\s]+\.[^@\s]+$".
    static bool isValidEmail(const QString &email);

    // Checks the fields and asks the service for a code; notices say what is wrong.
    Q_INVOKABLE void submit();
    // Selects the other mode; nothing typed is cleared.
    Q_INVOKABLE void switchMode();

signals:
    void signUpModeChanged();
    void loadingChanged();
    void businessNameChanged();
    void fullNameChanged();
    void emailChanged();
    void navigatorChanged();

private:
    QCoro::Task<> doSubmit(QString email,
                           QString purpose,
                           std::optional<QString> businessName,
                           std::optional<QString> ownerName);
    void setLoading(bool loading);
    Navigator *nav() const;

    bool m_signUpMode = false;
    bool m_loading = false;
    QString m_businessName;
    QString m_fullName;
    QString m_email;
    QPointer<QObject> m_navigator;
};

} // namespace tallora
