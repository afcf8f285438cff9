// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// One diagnostic line on standard output ("[INFO]: ...", "[WARNING]: ...", "[ERROR]: ...") and in
// the run's log when one is open. Flushed at once so the lines of the engine thread and the GUI
// thread keep their order.

#include "vesk/support/run_log.h"

#include <QString>

#include <algorithm>
#include <cstdio>

namespace vesk::engine_detail {

inline void print_line(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    run_log::write(line);
}

// The last component of a path written with either separator.
inline QString last_path_component(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace vesk::engine_detail
