// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What one run has learned of the network, shared by its parts (the release catalog, the
// downloader): which mirrors failed it, and a proxy that did.
//
// A mirror that failed or stalled once is asked last for the rest of the run, so a primary that
// accepts connections and then stalls costs its stall once per run instead of once per file;
// the run keeps to the mirror that answered. The next run starts with no memory: a mirror that
// failed an hour ago may answer now.

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <set>

namespace vesk {

class NetworkHealth
{
public:
    // mirrors: the configured base URLs, which say on which mirror a URL is.
    explicit NetworkHealth(QStringList mirrors);

    // The URLs (one per mirror, in the configured order) in the order this run asks them: on
    // mirrors that have not failed first, then the others, each group in the given order.
    QStringList in_asking_order(const QStringList &urls) const;
    // The mirror of a URL failed (any failure but a cancel).
    void mirror_failed(const QString &url);
    bool has_failed(const QString &url) const;

    // A proxy failed a transfer, and no transfer has succeeded since: a run that fails now names
    // the proxy in its message. A transfer that succeeds afterwards clears it, so a run that
    // fails later for another reason does not blame the proxy.
    void proxy_failed(const QString &text);
    void transfer_succeeded();
    std::optional<QString> proxy_failure() const;

private:
    // The configured mirror a URL lies on; the URL itself when it lies on none.
    QString mirror_of(const QString &url) const;

    const QStringList mirrors_;
    mutable std::mutex mutex_; // the catalog, the downloader and its receiving thread
    std::set<QString> failed_;
    std::optional<QString> proxy_failure_;
};

} // namespace vesk
