/*
 * Declares the keep-alive providers for the auth and business repositories and the session
 * controller. The controller provider wires the controller to its listeners and to session-expiry
 * events before starting the restore, and releases that subscription on dispose.
 */
#pragma once

#include "core/network/networkproviders.h"
#include "features/auth/data/authcontroller.h"
#include "features/auth/data/authrepository.h"
#include "features/auth/data/businessrepository.h"

namespace tallora {

inline const Provider<AuthRepository> authRepositoryProvider{
    [](Ref &ref) {
        // Built from the API client and secure storage providers, read through ref.watch.
        return std::make_shared<AuthRepository>(ref.watch(apiClientProvider),
                                                ref.watch(secureStorageProvider));
    },
    Lifetime::KeepAlive};

inline const Provider<BusinessRepository> businessRepositoryProvider{
    [](Ref &ref) { return std::make_shared<BusinessRepository>(ref.watch(apiClientProvider)); },
    Lifetime::KeepAlive};

// The session controller; its creation starts the restore of the session.
inline const Provider<AuthController> authControllerProvider{
    [](Ref &ref) {
        auto controller = std::make_shared<AuthController>(ref.watch(authRepositoryProvider));
        // Hooked up before start() so that no state change of the restore can be missed.
        ref.notifyOn(controller.get(), &AuthController::stateChanged);
        // A failed refresh signs the user out rather than leaving dead screens up.
        auto expired = std::make_shared<Subscription>(ref.container().listen(
            sessionExpiredProvider,
            [weak = std::weak_ptr<AuthController>(controller)](const int &) {
                if (auto c = weak.lock())
                    c->sessionExpired();
            }));
        // The subscription is shared with the dispose callback so that disposing the provider
        // stops listening.
        ref.onDispose([expired] { expired->cancel(); });
        // Started only after all wiring is in place.
        controller->start();
        return controller;
    },
    Lifetime::KeepAlive};

} // namespace tallora
