// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// How a step and a run end. A step gives back a value or a failure; a run ends with one result
// that the pages and the quiet run both read. Nothing crosses the thread boundary as an
// exception.

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace vesk {

// A failing step: the status line the run ends with, the message of the run's result and the
// text of an error line written after the status line; each one only when not empty.
struct Failure
{
    QString status;
    QString message;
    QString error_line = {};
    // A disk ran out of space: the status line and message name the disk, and no failure row
    // replaces them with its own (a download's would blame the network).
    bool disk_full = false;
};

// A step's value, or its failure.
template<typename T = void>
class [[nodiscard]] Outcome
{
public:
    Outcome(T value) : state_(std::move(value)) { }
    Outcome(Failure failure) : state_(std::move(failure)) { }

    explicit operator bool() const { return state_.index() == 0; }
    T &value() { return std::get<0>(state_); }
    const T &value() const { return std::get<0>(state_); }
    const Failure &failure() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

template<>
class [[nodiscard]] Outcome<void>
{
public:
    Outcome() = default;
    Outcome(Failure failure) : failure_(std::move(failure)) { }

    explicit operator bool() const { return !failure_; }
    const Failure &failure() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

// A step that has nothing to give back and succeeded.
inline Outcome<void> done()
{
    return {};
}

// How a run ended; the message is what the finish or error page shows (empty where the flow's
// page shows none).
struct RunResult
{
    enum class End { succeeded, up_to_date, failed, cancelled };

    End end = End::failed;
    QString message;

    // Succeeded or found nothing to do: the flow's finish page.
    bool succeeded() const { return end == End::succeeded || end == End::up_to_date; }

    static RunResult success(QString message) { return {End::succeeded, std::move(message)}; }
    static RunResult nothing_to_do(QString message)
    {
        return {End::up_to_date, std::move(message)};
    }
    static RunResult failure(QString message) { return {End::failed, std::move(message)}; }
    static RunResult cancellation(QString message) { return {End::cancelled, std::move(message)}; }
};

} // namespace vesk
