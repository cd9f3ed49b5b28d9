#pragma once

#include "features/auth/domain/business.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace tallora {

class ApiClient;

// The business profile and its logo on the service.
class BusinessRepository
{
public:
    explicit BusinessRepository(std::shared_ptr<ApiClient> client);

    // Saves the whole profile and returns it as the service stored it.
    QCoro::Task<Business> update(Business business);
    // Uploads the file at `filePath` as the logo; returns the new logo address.
    QCoro::Task<QString> uploadLogo(QString filePath);

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace tallora
