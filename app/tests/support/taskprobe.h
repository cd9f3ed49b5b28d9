#pragma once

#include <QtCore/qtestsupport_core.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace tallora::test {

// The outcome of a coroutine started by a test: its value or the exception it threw.
template<typename T>
struct TaskProbe
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;

    // The thrown exception as E, or nothing when it threw something else or nothing.
    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace detail {
template<typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<TaskProbe<T>> probe)
{
    try {
        probe->value.emplace(co_await std::move(task));
    } catch (...) {
        probe->error = std::current_exception();
    }
    probe->done = true;
}
} // namespace detail

// Starts watching `task`; the probe fills in when it ends.
template<typename T>
std::shared_ptr<TaskProbe<T>> start(QCoro::Task<T> task)
{
    auto probe = std::make_shared<TaskProbe<T>>();
    detail::drive(std::move(task), probe);
    return probe;
}

// Runs the event loop until `task` ends, at most `timeoutMs`.
template<typename T>
std::shared_ptr<TaskProbe<T>> run(QCoro::Task<T> task, int timeoutMs = 10000)
{
    auto probe = start(std::move(task));
    QTest::qWaitFor([&] { return probe->done; }, timeoutMs);
    return probe;
}

} // namespace tallora::test
