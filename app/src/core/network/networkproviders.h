#pragma once

#include "core/network/apiclient.h"
#include "core/state/providercontainer.h"
#include "core/storage/securestorage.h"

namespace tallora {

// The platform's key store, reached through one object for the whole run.
inline const Provider<SecureStorage> secureStorageProvider{
    [](Ref &) { return std::make_shared<SecureStorage>(); }, Lifetime::KeepAlive};

// Failed token refreshes since start-up; never reset.
inline const StateProvider<int> sessionExpiredProvider{0, Lifetime::KeepAlive};

// The one configured HTTP client of the program.
inline const Provider<ApiClient> apiClientProvider{
    [](Ref &ref) {
        ProviderContainer *container = &ref.container();
        return ApiClient::createConfigured(ref.watch(secureStorageProvider), [container] {
            container->update(sessionExpiredProvider, [](int n) { return n + 1; });
        });
    },
    Lifetime::KeepAlive};

} // namespace tallora
