// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/support/diagnostics.h"

#include "vesk/support/run_log.h"

#include <cstdio>

namespace vesk {

namespace {

class StandardOutput final : public DiagnosticSink
{
public:
    void line(const QString &text) override
    {
        // Writes the UTF-8 bytes and a newline, flushing at once, then copies the same line to the
        // run log.
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        run_log::write(text);
    }
};

} // namespace

DiagnosticSink &standard_output()
{
    // A function-local static: built on the first call (thread-safe since C++11) and shared by
    // every caller.
    static StandardOutput sink;
    return sink;
}

} // namespace vesk
