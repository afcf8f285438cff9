// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// A diagnostic sink that keeps the lines for the test to read, from whichever thread wrote them.

#include "vesk/support/diagnostics.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <string>
#include <utility>

namespace vesk::test {

class RecordingSink : public DiagnosticSink
{
public:
    void line(const QString &text) override
    {
        std::lock_guard lock(mutex_);
        lines_ << text;
    }

    QStringList lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // The lines as standard output would show them: each one ended by a line break.
    std::string text() const
    {
        std::string text;
        for (const QString &line : lines())
            text += line.toStdString() + "\n";
        return text;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    // The text, and the sink starts empty again.
    std::string take()
    {
        std::string taken = text();
        std::lock_guard lock(mutex_);
        lines_.clear();
        return taken;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

} // namespace vesk::test
