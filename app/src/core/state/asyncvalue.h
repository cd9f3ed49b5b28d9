#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tallora {

// The flags of an AsyncValue without its payload; what AsyncStatus shows.
struct AsyncFlags
{
    bool loading = true;
    bool refreshing = false;
    bool hasError = false;
    bool hasData = false;
    QString errorMessage;

    // A refresh of a value that already had data or an error keeps showing it.
    bool showSpinner() const { return loading && !refreshing; }
    bool operator==(const AsyncFlags &) const = default;
};

// A value that is fetched: loading, data or error. During a refresh (an invalidation while
// watched) it is loading with `isRefreshing()` and still holds the previous data or error,
// so that views keep showing it until the new result arrives.
template<class T>
class AsyncValue
{
public:
    using ValueType = T;

    AsyncValue() = default; // loading

    static AsyncValue loading() { return {}; }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.m_loading = false;
        v.m_value.emplace(std::move(value));
        return v;
    }
    static AsyncValue error(std::exception_ptr error, QString message)
    {
        AsyncValue v;
        v.m_loading = false;
        v.m_error = std::move(error);
        v.m_errorMessage = std::move(message);
        return v;
    }

    // Loading again, keeping what is shown now; a plain loading value stays plain.
    AsyncValue asRefreshing() const
    {
        AsyncValue v = *this;
        v.m_loading = true;
        v.m_refreshing = hasValue() || hasError();
        return v;
    }

    bool isLoading() const { return m_loading; }
    bool isRefreshing() const { return m_refreshing; }
    bool showSpinner() const { return m_loading && !m_refreshing; }
    // Both also hold during a refresh, for the previous result.
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return m_error != nullptr; }

    const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }
    // Rethrows the error when there is one; throws std::logic_error while loading.
    const T &value() const
    {
        if (m_value)
            return *m_value;
        if (m_error)
            std::rethrow_exception(m_error);
        throw std::logic_error("AsyncValue has no value yet");
    }
    std::exception_ptr error() const { return m_error; }
    QString errorMessage() const { return m_errorMessage; }

    AsyncFlags flags() const
    {
        return {m_loading, m_refreshing, hasError(), hasValue(), m_errorMessage};
    }

    // The same state with the data mapped by f; loading, refreshing and errors pass through.
    template<class F>
    auto map(F &&f) const -> AsyncValue<std::decay_t<std::invoke_result_t<F, const T &>>>
    {
        AsyncValue<std::decay_t<std::invoke_result_t<F, const T &>>> out;
        out.m_loading = m_loading;
        out.m_refreshing = m_refreshing;
        out.m_error = m_error;
        out.m_errorMessage = m_errorMessage;
        if (m_value)
            out.m_value.emplace(std::forward<F>(f)(*m_value));
        return out;
    }

private:
    template<class>
    friend class AsyncValue;

    bool m_loading = true;
    bool m_refreshing = false;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    QString m_errorMessage;
};

namespace detail {
template<class>
inline constexpr bool isAsyncValue = false;
template<class T>
inline constexpr bool isAsyncValue<AsyncValue<T>> = true;
} // namespace detail

} // namespace tallora
