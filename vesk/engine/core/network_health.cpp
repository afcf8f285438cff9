// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/core/network_health.h"

#include <utility>

namespace vesk {

// The list of configured base URLs is fixed for the object's life, so mirror_of needs no lock.
NetworkHealth::NetworkHealth(QStringList mirrors) : mirrors_(std::move(mirrors)) { }

QString NetworkHealth::mirror_of(const QString &url) const
{
    for (const QString &mirror : mirrors_) {
        // A URL is on a mirror when it equals the base or goes on past it after a slash: base "m"
        // matches "m" and "m/file" but not "mx/file". The first matching base in configured order
        // wins.
        if (url == mirror || url.startsWith(mirror + QLatin1Char('/')))
            return mirror;
    }
    return url;
}

QStringList NetworkHealth::in_asking_order(const QStringList &urls) const
{
    QStringList healthy, failed;
    const std::lock_guard lock(mutex_);
    for (const QString &url : urls)
        (failed_.count(mirror_of(url)) ? failed : healthy).append(url);
    return healthy + failed;
}

void NetworkHealth::mirror_failed(const QString &url)
{
    const std::lock_guard lock(mutex_);
    // The failure is recorded for the mirror, not the URL, so every later file on it is asked
    // last. Recording the same mirror again changes nothing.
    failed_.insert(mirror_of(url));
}

bool NetworkHealth::has_failed(const QString &url) const
{
    const std::lock_guard lock(mutex_);
    return failed_.count(mirror_of(url)) > 0;
}

void NetworkHealth::proxy_failed(const QString &text)
{
    const std::lock_guard lock(mutex_);
    proxy_failure_ = text;
}

void NetworkHealth::transfer_succeeded()
{
    const std::lock_guard lock(mutex_);
    proxy_failure_.reset();
}

std::optional<QString> NetworkHealth::proxy_failure() const
{
    const std::lock_guard lock(mutex_);
    return proxy_failure_;
}

} // namespace vesk
