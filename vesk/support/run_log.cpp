// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/support/run_log.h"

#include <QDateTime>
#include <QFile>

#include <memory>
#include <mutex>

namespace vesk::run_log {

namespace {

// Guards log_file for open, close, is_open and write, since the engine thread and the GUI thread
// both write.
std::mutex log_mutex;
// Null while no log is open; write checks it under the lock and returns without writing.
std::unique_ptr<QFile> log_file;

} // namespace

bool open(const QString &path, QString *error)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text
                    | QIODevice::Unbuffered)) {
        if (error)
            *error = file->errorString();
        return false;
    }
    // The file is opened before the lock is taken, so a slow open never holds up writers; only the
    // swap is locked, and moving in the new file destroys any previous one.
    const std::lock_guard lock(log_mutex);
    log_file = std::move(file);
    return true;
}

void close()
{
    const std::lock_guard lock(log_mutex);
    log_file.reset();
}

bool is_open()
{
    const std::lock_guard lock(log_mutex);
    return log_file != nullptr;
}

void write(const QString &line)
{
    // Every diagnostic line comes through here: without a log it costs one look.
    const std::lock_guard lock(log_mutex);
    if (!log_file)
        return;
    QString text = line;
    // Carriage returns and newlines become spaces so each call stays one line in the file; "a\nb"
    // is written as "a b".
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    const QByteArray bytes
        = (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' ' + text + u'\n')
              .toUtf8();
    // The Unbuffered open mode sends each line straight to the file.
    log_file->write(bytes);
}

void write(LogLevel level, const QString &text)
{
    write(log_line(level, text));
}

} // namespace vesk::run_log
