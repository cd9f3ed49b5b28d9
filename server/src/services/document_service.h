#pragma once

#include "services/context.h"
#include "services/errors.h"

namespace tallora {

enum class DocumentKind { Quotation, Invoice };

// Quotations and invoices: numbering, line arithmetic and the two state machines.
class DocumentService
{
public:
    explicit DocumentService(ServiceContext &ctx);

    // Listing, reading, creating and editing work alike for both kinds.
    OJson list(const Session &s, DocumentKind kind, const Page &page);
    OJson get(const Session &s, DocumentKind kind, const std::string &id);
    OJson create(const Session &s, DocumentKind kind, const Json &body);
    OJson update(const Session &s, DocumentKind kind, const std::string &id, const Json &body);

    OJson sendQuotation(const Session &s, const std::string &id);
    OJson setQuotationStatus(const Session &s, const std::string &id, const Json &body);
    OJson convertQuotation(const Session &s, const std::string &id);

    OJson sendInvoice(const Session &s, const std::string &id);
    OJson addPayment(const Session &s, const std::string &id, const Json &body);

    OJson clientDocuments(const Session &s, const std::string &clientId);
    OJson recent(const Session &s, int limit);

private:
    ServiceContext &m_ctx;
};

} // namespace tallora
