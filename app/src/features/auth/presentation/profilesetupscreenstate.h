#pragma once

#include "core/state/providercontainer.h"
#include "features/auth/domain/business.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tallora {

class AuthController;

// The second step of a sign-up: contact, location and tax details saved into the session's
// business profile, or skipped; either way a short success cover, then the dashboard.
class ProfileSetupScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The router (a Navigator) the screen navigates with.
    Q_PROPERTY(QObject *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    /// Phone number as typed.
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    /// Business address as typed.
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    /// City as typed.
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY cityChanged)
    /// GSTIN as typed.
    Q_PROPERTY(QString gstin READ gstin WRITE setGstin NOTIFY gstinChanged)
    /// PAN as typed.
    Q_PROPERTY(QString pan READ pan WRITE setPan NOTIFY panChanged)
    /// A save is running.
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    /// The success cover is shown and the dashboard follows.
    Q_PROPERTY(bool done READ done NOTIFY doneChanged)
    /// Whether the session holds a business to complete.
    Q_PROPERTY(bool hasBusiness READ hasBusiness NOTIFY businessChanged)
    /// The line under the title, naming the business when there is one.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY businessChanged)
    /// Milliseconds the success cover shows before the dashboard.
    Q_PROPERTY(int finishDelay READ finishDelay WRITE setFinishDelay NOTIFY finishDelayChanged)

public:
    static constexpr int kDefaultFinishDelay = 700;

    explicit ProfileSetupScreenState(QObject *parent = nullptr);
    ~ProfileSetupScreenState() override;

    QObject *navigator() const { return m_navigator; }
    void setNavigator(QObject *navigator);
    QString phone() const { return m_phone; }
    void setPhone(const QString &value);
    QString address() const { return m_address; }
    void setAddress(const QString &value);
    QString city() const { return m_city; }
    void setCity(const QString &value);
    QString gstin() const { return m_gstin; }
    void setGstin(const QString &value);
    QString pan() const { return m_pan; }
    void setPan(const QString &value);
    bool saving() const { return m_saving; }
    bool done() const { return m_done; }
    bool hasBusiness() const { return business().has_value(); }
    QString subtitle() const;
    int finishDelay() const { return m_finishTimer.interval(); }
    void setFinishDelay(int ms);

    // "Save and continue": the typed values, trimmed, over the session's business.
    Q_INVOKABLE void save();
    // "Skip for now": straight to the success cover, nothing saved.
    Q_INVOKABLE void skip();

signals:
    void navigatorChanged();
    void phoneChanged();
    void addressChanged();
    void cityChanged();
    void gstinChanged();
    void panChanged();
    void savingChanged();
    void doneChanged();
    void businessChanged();
    void finishDelayChanged();

private:
    QCoro::Task<> doSave(Business business, Business::Changes changes);
    std::optional<Business> business() const;
    void finish();
    void setSaving(bool saving);
    void assign(QString &field, const QString &value, void (ProfileSetupScreenState::*changed)());

    QPointer<QObject> m_navigator;
    QPointer<ProviderContainer> m_container;
    std::shared_ptr<AuthController> m_controller;
    Subscription m_session;
    QTimer m_finishTimer;
    QString m_phone;
    QString m_address;
    QString m_city;
    QString m_gstin;
    QString m_pan;
    bool m_saving = false;
    bool m_done = false;
};

} // namespace tallora
