/*
 * Edits one business's profile and stores its logo. update validates every field before one write
 * transaction, then rereads the row through businessJson. uploadLogo checks the size and image
 * type and writes the bytes to a hidden temporary file, which it renames into the logo folder. It
 * then records the new name in one transaction and removes the previous logo's row and file. logo
 * resolves a name only when it has the issued shape and still has a row in the logos table.
 */
#include "services/business_service.h"

#include "core/crypto.h"
#include "core/dates.h"
#include "core/log.h"
#include "services/image_sniffer.h"
#include "services/validation.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tallora {

OJson businessJson(storage::Database &db, const std::string &businessId)
{
    auto st = db.prepare(
        "SELECT id, name, owner_name, email, phone, address, city, gstin, pan, logo_name, currency, "
        "tax_label, invoice_prefix, quote_prefix FROM businesses WHERE id = ?");
    st.bindAll(businessId);
    // A missing row throws notFound rather than returning an empty profile.
    if (!st.step())
        throw notFound("This business no longer exists.");
    // Nullable columns become JSON null rather than empty text, so the client can tell "not set"
    // from "set to nothing".
    auto opt = [&](int col) -> OJson {
        if (st.isNull(col))
            return nullptr;
        return st.text(col);
    };
    OJson b;
    b["id"] = st.text(0);
    b["name"] = st.text(1);
    b["owner_name"] = st.text(2);
    b["email"] = st.text(3);
    b["phone"] = opt(4);
    b["address"] = opt(5);
    b["city"] = opt(6);
    b["gstin"] = opt(7);
    b["pan"] = opt(8);
    // The URL is built from the stored file name and matches the path that logo() resolves; it is
    // null while no logo is set.
    b["logo_url"] = st.isNull(9) ? OJson(nullptr) : OJson("/media/logos/" + st.text(9));
    b["currency"] = st.text(10);
    b["tax_label"] = st.text(11);
    b["invoice_prefix"] = st.text(12);
    b["quote_prefix"] = st.text(13);
    return b;
}

BusinessService::BusinessService(ServiceContext &ctx)
    : m_ctx(ctx)
{}

namespace {

// Absent or null keeps the stored value; a present value is validated and replaces it.
std::optional<std::string> keptText(const Json &body,
                                    const std::string &key,
                                    FieldErrors &errors,
                                    const std::function<std::optional<std::string>(const std::string &)> &check)
{
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        errors.add(key, "This value must be text.");
        return std::nullopt;
    }
    // The value is trimmed before the check, so " INR " passes as "INR", and the trimmed form is
    // what gets stored.
    const std::string v = trim(it->get<std::string>());
    if (auto msg = check(v)) {
        errors.add(key, *msg);
        return std::nullopt;
    }
    return v;
}

// Accepts 0 to 10 printable ASCII characters. Bytes below 0x21 are space and control characters,
// and bytes above 0x7E are DEL and every non-ASCII byte, so "INV-" passes while "INV 1" or any
// accented letter fails. An empty prefix passes.
std::optional<std::string> checkPrefix(const std::string &v)
{
    if (v.size() > 10)
        return "A prefix can be at most 10 characters.";
    for (unsigned char c : v)
        if (c < 0x21 || c > 0x7E)
            return "A prefix can only use letters, digits and symbols, without spaces.";
    return std::nullopt;
}

} // namespace

OJson BusinessService::update(const Session &session, const Json &body)
{
    FieldErrors errors;
    BodyReader r{body, errors};
    const std::string name = r.requiredText("name", "Business name", 200);
    const auto owner = keptText(body, "owner_name", errors, [](const std::string &v) -> std::optional<std::string> {
        if (v.size() > 200 || hasControlChars(v, false))
            return "Owner name can be at most 200 characters.";
        return std::nullopt;
    });
    const auto email = r.optEmail("email", "Email");
    // optEmail returns nothing both for an absent key and for an invalid one. The has() check
    // makes email required without adding a second message to an email that already failed.
    if (!email && !errors.has("email"))
        errors.add("email", "Email is required.");
    // These five use optText and are bound directly below, not through COALESCE. Leaving one out
    // of the body therefore clears it, unlike the keptText fields.
    const auto phone = r.optText("phone", "Phone", 32);
    const auto address = r.optText("address", "Address", 500);
    const auto city = r.optText("city", "City", 100);
    const auto gstin = r.optText("gstin", "GSTIN", 20);
    const auto pan = r.optText("pan", "PAN", 20);
    const auto currency = keptText(body, "currency", errors, [](const std::string &v) -> std::optional<std::string> {
        if (v.size() != 3 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            return "Currency must be a three-letter code such as INR.";
        return std::nullopt;
    });
    const auto taxLabel = keptText(body, "tax_label", errors, [](const std::string &v) -> std::optional<std::string> {
        if (v.empty() || v.size() > 20 || hasControlChars(v, false))
            return "Tax label must be 1 to 20 characters.";
        return std::nullopt;
    });
    const auto invoicePrefix = keptText(body, "invoice_prefix", errors, checkPrefix);
    const auto quotePrefix = keptText(body, "quote_prefix", errors, checkPrefix);
    // All field errors are gathered first and thrown together, so nothing is written unless every
    // field passed.
    errors.throwIfAny();

    return m_ctx.db.write([&] {
        m_ctx.db
            .prepare("UPDATE businesses SET name = ?, owner_name = COALESCE(?, owner_name), email = ?, "
                     "phone = ?, address = ?, city = ?, gstin = ?, pan = ?, "
                     "currency = COALESCE(?, currency), tax_label = COALESCE(?, tax_label), "
                     "invoice_prefix = COALESCE(?, invoice_prefix), "
                     "quote_prefix = COALESCE(?, quote_prefix), updated_at = ? WHERE id = ?")
            .bindAll(name, owner, *email, phone, address, city, gstin, pan, currency, taxLabel,
                     invoicePrefix, quotePrefix, isoTimestamp(m_ctx.clock.now()), session.businessId)
            .run();
        // Reading back inside the same write lets the response show the row exactly as stored.
        return businessJson(m_ctx.db, session.businessId);
    });
}

std::string BusinessService::logoDir() const
{
    return m_ctx.dataDir + "/media/logos";
}

OJson BusinessService::uploadLogo(const Session &session, const std::string &bytes)
{
    // The size is checked before sniffing, so oversized uploads are rejected without being parsed.
    if (bytes.size() > kMaxLogoBytes)
        throw tooLarge("The logo can be at most 2 MB.");
    const auto info = sniffImage(bytes);
    if (!info)
        throw ApiError(422, "VALIDATION_ERROR", "The logo must be a PNG, JPEG, WebP or GIF image.",
                       OJson{{"file", "The logo must be a PNG, JPEG, WebP or GIF image."}});
    if (info->width > kMaxLogoSide || info->height > kMaxLogoSide)
        throw ApiError(422, "VALIDATION_ERROR", "The logo can be at most 4096 × 4096 pixels.",
                       OJson{{"file", "The logo can be at most 4096 × 4096 pixels."}});

    // The stem has to be the 32 lowercase hex digits that logo() demands before its dot, and the
    // extension one that logo() accepts.
    const std::string name = crypto::randomHex(16) + "." + info->extension;
    const std::string path = logoDir() + "/" + name;
    // The leading dot puts a dot at index 0, so the temporary name can never pass logo()'s shape
    // check while it is being written.
    const std::string tmp = logoDir() + "/." + name + ".tmp";
    // O_EXCL fails if the file already exists instead of writing into it, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create logo file");
    std::size_t done = 0;
    // write may store fewer bytes than asked, so the loop continues from the offset reached. It
    // retries on EINTR; any other failure, or a zero write, closes and removes the temporary file.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            throw std::runtime_error("cannot write logo file");
        }
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    // fsync runs before the rename so the bytes are on disk before the file appears under its
    // final name. Within one folder, rename makes the whole file visible at once.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot move logo file into place");
    }

    // Set inside the transaction, and used after it only if the transaction committed.
    std::optional<std::string> previous;
    try {
        m_ctx.db.write([&] {
            auto st = m_ctx.db.prepare("SELECT logo_name FROM businesses WHERE id = ?");
            st.bindAll(session.businessId);
            if (st.step())
                previous = st.optText(0);
            // The logos row is what lets logo() serve the file and gives it its content type.
            m_ctx.db
                .prepare("INSERT INTO logos(name, business_id, content_type, created_at) VALUES (?, ?, ?, ?)")
                .bindAll(name, session.businessId, info->contentType, isoTimestamp(m_ctx.clock.now()))
                .run();
            m_ctx.db.prepare("UPDATE businesses SET logo_name = ?, updated_at = ? WHERE id = ?")
                .bindAll(name, isoTimestamp(m_ctx.clock.now()), session.businessId)
                .run();
            // The old row is deleted so the replaced name stops resolving; its file is removed
            // only after the commit.
            if (previous)
                m_ctx.db.prepare("DELETE FROM logos WHERE name = ? AND business_id = ?")
                    .bindAll(*previous, session.businessId)
                    .run();
        });
    } catch (...) {
        ::unlink(path.c_str());
        throw;
    }
    // Unlinking only after the commit means a failed update never loses the logo still in use.
    if (previous)
        ::unlink((logoDir() + "/" + *previous).c_str());
    return OJson{{"logo_url", "/media/logos/" + name}};
}

std::optional<BusinessService::LogoFile> BusinessService::logo(const std::string &name)
{
    // 32 hex digits, a dot and a known extension: nothing else can name a file here.
    const auto dot = name.find('.');
    // The first dot must sit right after 32 characters; the length cap bounds what follows it.
    if (dot != 32 || name.size() > 40)
        return std::nullopt;
    for (std::size_t i = 0; i < 32; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f')))
            return std::nullopt;
    // This is everything after the first dot. A second dot would stay inside ext and fail the list
    // below.
    const std::string ext = name.substr(33);
    if (ext != "png" && ext != "jpg" && ext != "webp" && ext != "gif")
        return std::nullopt;
    // Even a name of the right shape resolves only while its logos row exists, so a replaced logo
    // stops being served.
    auto type = m_ctx.db.read([&]() -> std::optional<std::string> {
        auto st = m_ctx.db.prepare("SELECT content_type FROM logos WHERE name = ?");
        st.bindAll(name);
        if (!st.step())
            return std::nullopt;
        return st.text(0);
    });
    if (!type)
        return std::nullopt;
    return LogoFile{logoDir() + "/" + name, *type};
}

} // namespace tallora
