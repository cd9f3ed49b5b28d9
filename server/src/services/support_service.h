#pragma once

#include "services/context.h"
#include "services/errors.h"

namespace tallora {

class SupportService
{
public:
    explicit SupportService(ServiceContext &ctx);
    // Stores the request first, so a mail failure never loses it.
    OJson submit(const Session &s, const Json &body);

private:
    ServiceContext &m_ctx;
};

} // namespace tallora
