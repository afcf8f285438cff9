// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/config/target_os.h"

#include <algorithm>

namespace vesk {

namespace {

bool is_separator(TargetOs os, QChar c)
{
    // Windows accepts both forms, so a %TEMP% ending in "/" must not get a second one either.
    return c == QLatin1Char('/') || (os == TargetOs::Windows && c == QLatin1Char('\\'));
}

} // namespace

QString os_name(TargetOs os)
{
    switch (os) {
    case TargetOs::Windows:
        return QStringLiteral("Windows");
    case TargetOs::Darwin:
        return QStringLiteral("Darwin");
    case TargetOs::Linux:
        break;
    }
    return QStringLiteral("Linux");
}

QString versions_file_key(TargetOs os)
{
    return os_name(os).toUpper();
}

std::optional<TargetOs> target_os_named(const QString &name)
{
    for (const TargetOs os : {TargetOs::Windows, TargetOs::Darwin, TargetOs::Linux}) {
        if (name == os_name(os))
            return os;
    }
    return std::nullopt;
}

TargetOs host_os()
{
#if defined(Q_OS_WIN)
    return TargetOs::Windows;
#elif defined(Q_OS_MACOS)
    return TargetOs::Darwin;
#else
    return TargetOs::Linux;
#endif
}

QString join_path(TargetOs os, std::initializer_list<QString> parts)
{
    const QChar separator = os == TargetOs::Windows ? QLatin1Char('\\') : QLatin1Char('/');
    QString result;
    for (const QString &part : parts) {
        if (!result.isEmpty() && !is_separator(os, result.back())
            && !(part.size() > 0 && is_separator(os, part.front())))
            result += separator;
        result += part;
    }
    return result;
}

QString parent_of(const QString &path, TargetOs os)
{
    const qsizetype cut = os == TargetOs::Windows
        ? std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'))
        : path.lastIndexOf(u'/');
    if (cut < 0)
        return QString();
    if (cut == 0)
        return path.left(1);
    return path.left(cut);
}

QString last_path_component(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace vesk
