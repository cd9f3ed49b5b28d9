#pragma once

#include "core/network/apiclient.h"

namespace tallora {

// Gives every failure the AppException that callers are shown.
class ErrorInterceptor : public Interceptor
{
public:
    QCoro::Task<ErrorResult> onError(HttpFailure failure) override;

    static AppException map(const HttpFailure &failure);
};

} // namespace tallora
