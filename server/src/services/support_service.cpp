/*
 * Validates a support request, stores it under the session's business and user, then mails it to
 * the configured support address and records when it was mailed. The insert and the business-name
 * lookup share one write transaction. The mail goes out only after that transaction commits. If
 * sending or the mailed_at update throws, the error is only logged and the caller still gets a
 * success response with the stored id.
 */
#include "services/support_service.h"

#include "core/crypto.h"
#include "core/dates.h"
#include "core/log.h"
#include "services/validation.h"

namespace tallora {

SupportService::SupportService(ServiceContext &ctx)
    : m_ctx(ctx)
{}

OJson SupportService::submit(const Session &s, const Json &body)
{
    FieldErrors errors;
    BodyReader r{body, errors};
    const std::string title = r.requiredText("title", "Title", 200);
    std::string description;
    // The description is read raw, so line breaks survive, and then trimmed. Whitespace-only text
    // counts as missing. If optRawText already recorded a length or character error, that stays
    // the reported message.
    if (auto d = r.optRawText("description", "Description", 5000); d && !trim(*d).empty())
        description = trim(*d);
    else if (!errors.has("description"))
        errors.add("description", "Description is required.");
    errors.throwIfAny();

    const std::string id = crypto::uuidV4();
    const std::string stamp = isoTimestamp(m_ctx.clock.now());
    // Stays empty if the business row is not found; the mail is still sent.
    std::string businessName;
    m_ctx.db.write([&] {
        m_ctx.db
            .prepare("INSERT INTO support_requests(id, business_id, user_id, title, description, created_at) "
                     "VALUES (?,?,?,?,?,?)")
            .bindAll(id, s.businessId, s.userId, title, description, stamp)
            .run();
        auto st = m_ctx.db.prepare("SELECT name FROM businesses WHERE id = ?");
        if (st.bindAll(s.businessId).step())
            businessName = st.text(0);
    });

    mail::MailMessage m;
    m.to = m_ctx.config.supportEmail;
    m.replyTo = s.email;
    // Titles are single-line already; the subject is built from checked text only.
    m.subject = "Support request: " + title;
    // The body repeats the sender, business and request id, so the mail can be matched to the
    // stored row.
    m.body = "From: " + s.email + "\nBusiness: " + businessName + " (" + s.businessId + ")\nRequest: "
             + id + "\n\n" + title + "\n\n" + description + "\n";
    try {
        m_ctx.mailer.send(m);
        m_ctx.db.write([&] {
            m_ctx.db.prepare("UPDATE support_requests SET mailed_at = ? WHERE id = ?")
                .bindAll(isoTimestamp(m_ctx.clock.now()), id)
                .run();
        });
    } catch (const std::exception &e) {
        // A send failure leaves the row without the mailed_at update.
        logLine("support request " + id + " stored but not mailed: " + e.what());
    }
    return OJson{{"id", id}, {"status", "received"}, {"created_at", stamp}};
}

} // namespace tallora
