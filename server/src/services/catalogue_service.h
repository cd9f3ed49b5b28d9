/*
 * Declares the catalogue service and two helpers shared with other services. clientJson embeds a
 * client in a document, and listEnvelope wraps a list page with its total. Every method takes the
 * caller's Session, whose businessId scopes each query, and the service holds only a reference to
 * the shared ServiceContext.
 */
#pragma once

#include "services/context.h"
#include "services/errors.h"

namespace tallora {

// A client as documents embed it; deleted clients still resolve here. Call inside a transaction.
OJson clientJson(storage::Database &db, const std::string &businessId, const std::string &clientId);

OJson listEnvelope(OJson data, std::int64_t total, const Page &page);

class CatalogueService
{
public:
    explicit CatalogueService(ServiceContext &ctx);

    OJson listClients(const Session &s, const std::string &search, const Page &page);
    OJson createClient(const Session &s, const Json &body);
    OJson getClient(const Session &s, const std::string &id);
    // This sets deleted_at rather than removing the row.
    void deleteClient(const Session &s, const std::string &id);

    OJson listServices(const Session &s, const Page &page);
    OJson createService(const Session &s, const Json &body);
    OJson updateService(const Session &s, const std::string &id, const Json &body);
    // This clears is_active; the row still appears in listServices.
    void deactivateService(const Session &s, const std::string &id);

    OJson listTaxRates(const Session &s, const Page &page);
    OJson createTaxRate(const Session &s, const Json &body);
    OJson updateTaxRate(const Session &s, const std::string &id, const Json &body);
    void deactivateTaxRate(const Session &s, const std::string &id);

private:
    ServiceContext &m_ctx;
};

} // namespace tallora
