/*
 * Sends business-profile saves and logo uploads to the service through the shared ApiClient and
 * turns the replies into values. Each request is passed through guarded before its body is read.
 * The body is parsed with the json readers, which throw std::invalid_argument on a malformed
 * reply.
 */
#include "features/auth/data/businessrepository.h"

#include "core/network/apiclient.h"
#include "features/auth/domain/jsonread.h"

#include <QFile>
#include <QFileInfo>

namespace tallora {

BusinessRepository::BusinessRepository(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<Business> BusinessRepository::update(Business business)
{
    const ApiResponse response
        = co_await guarded(m_client->put(ApiEndpoints::business, business.toJson()));
    co_return Business::fromJson(response.body);
}

QCoro::Task<QString> BusinessRepository::uploadLogo(QString filePath)
{
    QFile file(filePath);
    // A file that cannot be opened fails here, before any request is sent, with a message meant
    // for the user.
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Could not read the chosen image."));
    MultipartFile part;
    part.field = QStringLiteral("file");
    part.fileName = QFileInfo(filePath).fileName();
    part.bytes = file.readAll();
    const ApiResponse response
        = co_await guarded(m_client->upload(ApiEndpoints::businessLogo, std::move(part)));
    // The reply must carry logo_url as text; a missing or null value throws rather than returning
    // an empty address.
    co_return json::requiredText(response.body, "logo_url");
}

} // namespace tallora
