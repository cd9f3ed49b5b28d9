#pragma once

#include "services/context.h"
#include "services/errors.h"

#include <optional>

namespace tallora {

// The business profile as the client reads it. Call inside a database transaction.
OJson businessJson(storage::Database &db, const std::string &businessId);

class BusinessService
{
public:
    explicit BusinessService(ServiceContext &ctx);

    OJson update(const Session &session, const Json &body);
    OJson uploadLogo(const Session &session, const std::string &bytes);

    struct LogoFile
    {
        std::string path;
        std::string contentType;
    };
    // Only names this server issued resolve; anything else (including any path) is nothing.
    std::optional<LogoFile> logo(const std::string &name);

    static constexpr std::size_t kMaxLogoBytes = 2 * 1024 * 1024;
    static constexpr unsigned kMaxLogoSide = 4096;

private:
    std::string logoDir() const;
    ServiceContext &m_ctx;
};

} // namespace tallora
