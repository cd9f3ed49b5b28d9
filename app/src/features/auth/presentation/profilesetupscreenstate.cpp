/*
 * Backs the profile step that follows a sign-up. It reads the session's business from the auth
 * controller, and a provider subscription re-emits businessChanged so hasBusiness and subtitle are
 * read again. save sends the trimmed, non-empty fields as changes through the business repository
 * and stores the result in the controller. Both a successful save and skip reach finish, which
 * raises done once and starts a single-shot timer that navigates to the dashboard.
 */
#include "features/auth/presentation/profilesetupscreenstate.h"

#include "core/network/appexception.h"
#include "core/state/appscope.h"
#include "core/state/navigator.h"
#include "core/widgets/appsnack.h"
#include "features/auth/data/authproviders.h"

namespace tallora {

namespace {
// An empty field is not a change: it keeps what the profile already holds.
std::optional<QString> given(const QString &text)
{
    // Whitespace alone counts as empty, so a field of spaces leaves that detail unchanged.
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}
} // namespace

ProfileSetupScreenState::ProfileSetupScreenState(QObject *parent)
    : QObject(parent)
    , m_container(AppScope::container())
{
    m_finishTimer.setSingleShot(true);
    m_finishTimer.setInterval(kDefaultFinishDelay);
    // The timer fires once per finish; if no Navigator is attached when it fires, nothing happens.
    connect(&m_finishTimer, &QTimer::timeout, this, [this] {
        if (auto *nav = dynamic_cast<Navigator *>(m_navigator.data()))
            nav->go(QStringLiteral("/dashboard"));
    });
    // Without a container there is no controller, so business() stays empty and save and skip do
    // nothing.
    if (m_container) {
        m_session = m_container->listen(authControllerProvider,
                                        [this](const std::shared_ptr<AuthController> &) {
                                            emit businessChanged();
                                        });
        // Read once here; business() asks the controller for its current state on every call.
        m_controller = m_container->read(authControllerProvider);
    }
}

ProfileSetupScreenState::~ProfileSetupScreenState() = default;

void ProfileSetupScreenState::setNavigator(QObject *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    emit navigatorChanged();
}

void ProfileSetupScreenState::assign(QString &field,
                                     const QString &value,
                                     void (ProfileSetupScreenState::*changed)())
{
    if (field == value)
        return;
    field = value;
    // Calls the passed signal through the member pointer, and only after a real change.
    emit(this->*changed)();
}

void ProfileSetupScreenState::setPhone(const QString &value)
{
    assign(m_phone, value, &ProfileSetupScreenState::phoneChanged);
}

void ProfileSetupScreenState::setAddress(const QString &value)
{
    assign(m_address, value, &ProfileSetupScreenState::addressChanged);
}

void ProfileSetupScreenState::setCity(const QString &value)
{
    assign(m_city, value, &ProfileSetupScreenState::cityChanged);
}

void ProfileSetupScreenState::setGstin(const QString &value)
{
    assign(m_gstin, value, &ProfileSetupScreenState::gstinChanged);
}

void ProfileSetupScreenState::setPan(const QString &value)
{
    assign(m_pan, value, &ProfileSetupScreenState::panChanged);
}

std::optional<Business> ProfileSetupScreenState::business() const
{
    return m_controller ? m_controller->state().business : std::nullopt;
}

QString ProfileSetupScreenState::subtitle() const
{
    if (const auto b = business())
        return QStringLiteral("Details for ") + b->name()
               + QStringLiteral(" — shown on every document you send.");
    return QStringLiteral("This appears on every quotation and invoice you send.");
}

void ProfileSetupScreenState::setFinishDelay(int ms)
{
    // Negative delays are ignored; 0 is accepted.
    if (ms < 0 || ms == m_finishTimer.interval())
        return;
    m_finishTimer.setInterval(ms);
    emit finishDelayChanged();
}

void ProfileSetupScreenState::save()
{
    const auto current = business();
    // Needs a business to update, no save already running and a container to read the repository
    // from.
    if (!current || m_saving || !m_container)
        return;
    Business::Changes changes;
    changes.phone = given(m_phone);
    changes.address = given(m_address);
    changes.city = given(m_city);
    changes.gstin = given(m_gstin);
    changes.pan = given(m_pan);
    setSaving(true);
    // The business is passed by value, so the coroutine works on this snapshot.
    doSave(*current, std::move(changes));
}

QCoro::Task<> ProfileSetupScreenState::doSave(Business business, Business::Changes changes)
{
    QPointer<ProfileSetupScreenState> self(this);
    // Held here so that a save outliving the screen still lands in the session.
    const auto controller = m_controller;
    const auto repository = m_container->read(businessRepositoryProvider);
    try {
        const Business saved = co_await repository->update(business.copyWith(changes));
        // Runs even if the screen is gone, because the controller copy keeps the session
        // reachable.
        controller->updateBusiness(saved);
        if (self) {
            self->setSaving(false);
            self->finish();
        }
    } catch (const AppException &e) {
        if (self) {
            AppSnack::instance()->error(e.message());
            self->setSaving(false);
        }
    } catch (...) {
        if (self)
            self->setSaving(false);
        // Other exceptions still clear the busy flag, then leave the task.
        throw;
    }
}

void ProfileSetupScreenState::skip()
{
    // Without a business the step cannot be skipped either.
    if (!business())
        return;
    finish();
}

void ProfileSetupScreenState::finish()
{
    // A save that ends after a skip finds the cover already up and the wait running.
    if (m_done)
        return;
    m_done = true;
    emit doneChanged();
    // The dashboard comes finishDelay milliseconds after the cover appears.
    m_finishTimer.start();
}

void ProfileSetupScreenState::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

} // namespace tallora
