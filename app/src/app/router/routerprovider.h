#pragma once

#include "app/router/router.h"
#include "features/auth/data/authproviders.h"

namespace tallora {

// The router, following the session: every new session state re-runs the guard.
inline const Provider<Router> routerProvider{
    [](Ref &ref) {
        // Read, not watched: a new session state re-runs the guard, it never rebuilds the router.
        auto controller = ref.read(authControllerProvider);
        const std::weak_ptr<AuthController> weak = controller;
        auto router = std::make_shared<Router>([weak] {
            const auto c = weak.lock();
            return c ? c->status() : AuthStatus::Unauthenticated;
        });
        auto link = std::make_shared<Subscription>(ref.container().listen(
            authControllerProvider,
            [r = std::weak_ptr<Router>(router)](const std::shared_ptr<AuthController> &) {
                if (auto live = r.lock())
                    live->refresh();
            }));
        ref.onDispose([link] { link->cancel(); });
        return router;
    },
    Lifetime::KeepAlive};

} // namespace tallora
