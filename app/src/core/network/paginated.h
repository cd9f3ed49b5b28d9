#pragma once

#include <QList>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>

namespace tallora {

// A malformed list envelope. Deliberately not an AppException: it is a fault of the
// body, not a failure of the service.
class PageFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The envelope of list responses: the records, in the service's order.
template<typename T>
struct Paginated
{
    QList<T> data;

    // `reader` turns one JSON object into a T.
    template<typename Reader>
    static Paginated fromJson(const nlohmann::json &json, Reader &&reader)
    {
        if (!json.is_object())
            throw PageFormatError("list body is not an object");
        const auto data = json.find("data");
        if (data == json.end() || !data->is_array())
            throw PageFormatError("list body has no data array");
        const auto meta = json.find("meta");
        if (meta != json.end() && !meta->is_null()) {
            if (!meta->is_object())
                throw PageFormatError("list meta is not an object");
            const auto total = meta->find("total");
            if (total != meta->end() && !total->is_null() && !total->is_number_integer())
                throw PageFormatError("list meta.total is not an integer");
        }
        Paginated page;
        page.data.reserve(qsizetype(data->size()));
        for (const auto &element : *data) {
            if (!element.is_object())
                throw PageFormatError("list element is not an object");
            page.data.append(reader(element));
        }
        return page;
    }
};

} // namespace tallora
