// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// A recording stand-in for the window and its pages, with the same member names the linker
// reaches. Every call becomes one line in the shared journal, together with the thread it ran on.

#include <QString>
#include <QStringList>
#include <QThread>

#include <mutex>

namespace vesk {

class Journal
{
public:
    static Journal &get()
    {
        static Journal journal;
        return journal;
    }
    void record(const QString &line)
    {
        std::lock_guard lock(mutex);
        lines << line;
        if (QThread::currentThread() != gui_thread)
            off_gui_thread << line;
    }
    QStringList take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
    QStringList calls_off_gui_thread()
    {
        std::lock_guard lock(mutex);
        return off_gui_thread;
    }
    void reset(QThread *gui)
    {
        std::lock_guard lock(mutex);
        lines.clear();
        off_gui_thread.clear();
        gui_thread = gui;
    }

private:
    std::mutex mutex;
    QStringList lines;
    QStringList off_gui_thread;
    QThread *gui_thread = nullptr;
};

inline void record(const QString &line)
{
    Journal::get().record(line);
}

} // namespace vesk
