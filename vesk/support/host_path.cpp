// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/support/host_path.h"

#include <QFile>

namespace vesk {

std::filesystem::path host_path(const QString &path)
{
#if defined(Q_OS_WIN)
    return std::filesystem::path(path.toStdWString());
#else
    // QFile::encodeName yields the byte form Qt uses for file names on this system.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

std::filesystem::path host_path_from_utf8(std::string_view utf8)
{
    // Built from char8_t, so the bytes are read as UTF-8 whatever the narrow locale is.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_path(const std::filesystem::path &path)
{
    // u8string converts back to UTF-8 whatever the native encoding is; the bytes are then copied
    // into a plain std::string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace vesk
