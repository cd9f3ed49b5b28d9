#pragma once

#include "services/context.h"
#include "services/errors.h"

namespace tallora {

// Quotations and invoices: numbering, line arithmetic and the two state machines.
class DocumentService
{
public:
    explicit DocumentService(ServiceContext &ctx);

    OJson listQuotations(const Session &s, const Page &page);
    OJson getQuotation(const Session &s, const std::string &id);
    OJson createQuotation(const Session &s, const Json &body);
    OJson updateQuotation(const Session &s, const std::string &id, const Json &body);
    OJson sendQuotation(const Session &s, const std::string &id);
    OJson setQuotationStatus(const Session &s, const std::string &id, const Json &body);
    OJson convertQuotation(const Session &s, const std::string &id);

    OJson listInvoices(const Session &s, const Page &page);
    OJson getInvoice(const Session &s, const std::string &id);
    OJson createInvoice(const Session &s, const Json &body);
    OJson updateInvoice(const Session &s, const std::string &id, const Json &body);
    OJson sendInvoice(const Session &s, const std::string &id);
    OJson addPayment(const Session &s, const std::string &id, const Json &body);

    OJson clientDocuments(const Session &s, const std::string &clientId);
    OJson recent(const Session &s, int limit);

private:
    ServiceContext &m_ctx;
};

} // namespace tallora
