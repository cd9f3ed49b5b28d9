/*
 * Declares DashboardService, whose stats builds the totals for the session's business.
 */
#pragma once

#include "services/context.h"
#include "services/errors.h"

namespace tallora {

class DashboardService
{
public:
    explicit DashboardService(ServiceContext &ctx);
    OJson stats(const Session &s);

private:
    ServiceContext &m_ctx;
};

} // namespace tallora
