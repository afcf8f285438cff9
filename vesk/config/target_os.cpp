// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/config/target_os.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace vesk {

namespace {

// Outside Windows only "/" counts, so a backslash there is an ordinary name character.
bool is_separator(TargetOs os, QChar c)
{
    // Windows accepts both forms, so a %TEMP% ending in "/" must not get a second one either.
    return c == QLatin1Char('/') || (os == TargetOs::Windows && c == QLatin1Char('\\'));
}

// "\\?\" and "\\.\" paths go to the system as they are: "/" is no separator there, and no part
// is resolved.
bool is_windows_device_form(const QString &path)
{
    // Either slash is accepted in each position, so "//?/C:/x" is a device form too; at least four
    // characters are needed, so "\\?" alone is not.
    return path.size() >= 4 && (path[0] == u'\\' || path[0] == u'/')
        && (path[1] == u'\\' || path[1] == u'/') && (path[2] == u'?' || path[2] == u'.')
        && (path[3] == u'\\' || path[3] == u'/');
}

// Only ASCII letters can be drive letters; a wider letter test would accept other scripts.
bool is_ascii_letter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The root of a Windows path written with backslashes ("C:\" or "\\server\share") and the rest;
// nothing for a path that is not fully qualified.
std::optional<std::pair<QString, QString>> windows_root(const QString &path)
{
    // Expects backslashes, since callers pass backslashed(); "C:" and "C:x" depend on the current
    // folder of the drive and give nothing.
    if (path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == u':' && path[2] == u'\\')
        return std::pair {path.left(3), path.mid(3)};
    if (!path.startsWith(QStringLiteral("\\\\")))
        return std::nullopt;
    // For "\\srv\share\dir": server_end is 5 and share_end is 11, giving root "\\srv\share" and
    // rest "\dir".
    const qsizetype server_end = path.indexOf(u'\\', 2);
    if (server_end <= 2)
        return std::nullopt; // no server, or no share after it
    qsizetype share_end = path.indexOf(u'\\', server_end + 1);
    if (share_end < 0)
        share_end = path.size();
    // An empty share name, as in "\\srv\\x", is not a root.
    if (share_end == server_end + 1)
        return std::nullopt;
    return std::pair {path.left(share_end), path.mid(share_end)};
}

// Takes its argument by value, so the caller's string keeps its slashes.
QString backslashed(QString path)
{
    return path.replace(u'/', u'\\');
}

} // namespace

QString os_name(TargetOs os)
{
    // Linux leaves the switch and reaches the final return, so every path through the function
    // returns a name.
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
    // The comparison is exact and case-sensitive: "windows" gives nullopt. Matching through
    // os_name keeps the names in one place.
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
    // A separator is added only when neither side has one. {"/opt/", "x", "/y"} gives "/opt/x/y",
    // and an empty last part still adds one: {"a", ""} gives "a/".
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
    // Examples: "/opt/app" gives "/opt", "/usr" gives "/" (the cut == 0 case), and a bare "name"
    // gives "".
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
    // Both separators count on every system; a path ending in a separator gives "".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? path : path.mid(slash + 1);
}

bool is_fully_qualified_path(TargetOs os, const QString &path)
{
    if (os != TargetOs::Windows)
        return path.startsWith(u'/');
    // Forward slashes are turned into backslashes first, so "C:/x" and "//srv/share" both qualify.
    return is_windows_device_form(path) || windows_root(backslashed(path)).has_value();
}

QString native_folder_path(TargetOs os, const QString &path)
{
    if (os != TargetOs::Windows)
        return QDir::cleanPath(path);
    if (is_windows_device_form(path))
        return path;
    // A path without a root comes back exactly as given, slashes included.
    const auto root = windows_root(backslashed(path));
    if (!root)
        return path;
    QStringList parts;
    // SkipEmptyParts drops doubled and trailing separators. For example, "C:/a//b/../c/" has root
    // "C:\" and parts a, b, .., c, which reduce to a, c and give "C:\a\c".
    for (const QString &part : root->second.split(u'\\', Qt::SkipEmptyParts)) {
        if (part == u'.')
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty()) // never above the root
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    if (parts.isEmpty())
        return root->first;
    // A drive root ends with its separator already, a share does not.
    return root->first + (root->first.endsWith(u'\\') ? QString() : QStringLiteral("\\"))
        + parts.join(u'\\');
}

bool is_root_folder(TargetOs os, const QString &path)
{
    // After cleanPath, "//" and "/." also count as the root.
    if (os != TargetOs::Windows)
        return QDir::cleanPath(path) == QLatin1String("/");
    // A device form is never taken for a root.
    if (is_windows_device_form(path))
        return false;
    // The path is normalised first, so "C:\.." counts as the root "C:\" and "\\srv\share\" as
    // "\\srv\share", with nothing left after the root.
    const auto root = windows_root(native_folder_path(os, path));
    return root && root->second.isEmpty();
}

} // namespace vesk
