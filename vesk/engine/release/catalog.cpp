// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/release/catalog.h"

#include "vesk/engine/core/outcome.h"
#include "vesk/engine/release/release_signature.h"
#include "vesk/support/http_session.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>

namespace vesk {

namespace {

// A reason the versions file is refused; the text names the reason first.
Failure refusal(const std::string &reason)
{
    return {{}, QString::fromStdString(reason)};
}

// The highest publication serial accepted on this machine: a properly signed but older
// versions file (a replayed release with a known flaw, a stale mirror) is refused.
QString accepted_serial_path(const Configuration &configuration)
{
    return join_path(configuration.os,
                     {configuration.paths.user_data_dir, QStringLiteral("release_serial")});
}

// 0 when nothing was accepted yet. A file that cannot be read is a refusal, never a 0: that
// would silently lift the protection.
Outcome<std::uint64_t> read_accepted_serial(const Configuration &configuration)
{
    QFile file(accepted_serial_path(configuration));
    if (!file.exists())
        return std::uint64_t {0};
    if (!file.open(QIODevice::ReadOnly))
        return refusal("Release serial unreadable: cannot read " + file.fileName().toStdString()
                       + ": " + file.errorString().toStdString());
    const QByteArray text = file.read(64).trimmed();
    bool ok = false;
    const qulonglong serial = text.toULongLong(&ok);
    if (!ok || text.isEmpty()
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return refusal("Release serial unreadable: " + file.fileName().toStdString()
                       + " does not hold a release serial; remove it to accept the server's "
                         "current release");
    return std::uint64_t {serial};
}

// Replaced whole in one step, like the configuration file. Not being able to record it only
// weakens the next run's check, so it warns instead of failing this one.
void store_accepted_serial(const Configuration &configuration, DiagnosticSink &diagnostics,
                           std::uint64_t serial)
{
    QDir().mkpath(configuration.paths.user_data_dir);
    QSaveFile file(accepted_serial_path(configuration));
    const QByteArray text = QByteArray::number(static_cast<qulonglong>(serial)) + "\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        diagnostics.warning("Could not record the accepted release serial in " + file.fileName()
                            + ": " + file.errorString());
}

// Fetched with the same session and size limit as the versions file. Only the exact bytes
// that were received are checked, before any of them is parsed. Throws HttpError when the
// signature file cannot be fetched.
std::optional<Failure> verify_release_signature(const Configuration &configuration,
                                                VeskRequestSession &session,
                                                const RequestOptions &options,
                                                const std::string &signature_url,
                                                const std::string &versions_text)
{
    const HttpResponse response = session.get(signature_url, options);
    if (response.is_error_status())
        return refusal("Release signature missing: " + signature_url + " answered "
                       + std::to_string(response.status));
    std::string signature;
    try {
        signature = release::decode_signature_file(response.body);
    } catch (const std::exception &error) {
        return refusal(std::string("Release signature invalid: ") + error.what());
    }
    if (!release::verify_ed25519(configuration.server.release_public_key.toStdString(),
                                 versions_text, signature))
        return refusal("Release signature invalid: versions.yaml is not signed by this "
                       "installer's release key");
    return std::nullopt;
}

void say_once_that_nothing_is_verified(DiagnosticSink &diagnostics)
{
    static std::once_flag once;
    std::call_once(once, [&diagnostics] {
        diagnostics.warning(QStringLiteral("This installer was built without a release public "
                                           "key: the signature of versions.yaml is not verified."));
    });
}

std::int64_t system_clock_seconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One mirror's release, verified (signature, serial present, expiry) but not yet compared with
// the serial this machine has accepted. Throws what the session and the readers throw.
Outcome<Release> fetch_from_mirror(const Configuration &configuration, DiagnosticSink &diagnostics,
                                   VeskRequestSession &session, const RequestOptions &options,
                                   const QString &mirror, TargetOs os,
                                   const ReleaseCatalog::Clock &clock)
{
    const std::string versions_url = (mirror + QStringLiteral("/versions.yaml")).toStdString();
    const HttpResponse response = session.get(versions_url, options);
    if (!response.proxy.empty())
        diagnostics.info(mirror + " through the proxy " + QString::fromStdString(response.proxy));
    if (response.is_error_status())
        return refusal(std::to_string(response.status) + " error for url " + response.url);

    const bool verifying = !configuration.server.release_public_key.isEmpty();
    if (verifying) {
        if (std::optional<Failure> refused = verify_release_signature(
                configuration, session, options, versions_url + ".sig", response.body))
            return *refused;
    } else {
        say_once_that_nothing_is_verified(diagnostics);
    }

    Release release {read_version_section(response.body, os), {}, {}};
    // The document has passed read_version_section's checks (no anchors or aliases, plain
    // data only), so loading it again for its integrity and rollout sections is safe.
    const YAML::Node document = YAML::Load(response.body);
    release.integrity = release::read_release_integrity(document);
    const release::RolloutSection rollout = release::read_release_rollout(document);
    if (const auto entries = rollout.find(versions_file_key(os).toStdString());
        entries != rollout.end())
        release.rollout = entries->second;
    if (!verifying)
        return release;
    if (!release.integrity.serial)
        return refusal("Release serial missing: the signed versions.yaml has no "
                       + std::string(release::INTEGRITY_KEY) + "/" + release::SERIAL_KEY);
    // A file from before expiry times existed is still taken: its serial is below that of
    // every file published since, so once this machine has accepted one of those, the serial
    // check refuses it.
    if (release.integrity.expires) {
        if (const auto expired = release::expiry_refusal(*release.integrity.expires,
                                                         clock ? clock() : system_clock_seconds(),
                                                         configuration.server.build_time))
            return refusal("Release expired: " + versions_url + " " + *expired
                           + "; the publisher has to sign it again");
    }
    return release;
}

// The release, or why it is refused. Throws what the session and the readers throw when there
// is only one mirror.
// The failure of a mirror, for the rest of the run.
void note_failure(NetworkHealth *network, const QString &mirror, const std::exception *error)
{
    if (!network)
        return;
    network->mirror_failed(mirror);
    const auto *http = dynamic_cast<const HttpError *>(error);
    if (http && http->kind() == HttpError::Kind::Proxy)
        network->proxy_failed(QString::fromUtf8(http->what()));
}

Outcome<Release> fetch_release(const Configuration &configuration, DiagnosticSink &diagnostics,
                               TargetOs os, std::stop_token stop,
                               const ReleaseCatalog::Clock &clock, NetworkHealth *network)
{
    auto session
        = create_request_session(configuration.server.ca_bundle, configuration.server.retries);
    RequestOptions options;
    options.connect_timeout = std::chrono::seconds(configuration.server.timeout_seconds);
    options.read_timeout = std::chrono::seconds(configuration.server.timeout_seconds);
    options.low_speed_bytes_per_second = configuration.server.low_speed_bytes_per_second;
    options.low_speed_time = std::chrono::seconds(configuration.server.low_speed_seconds);
    options.stop = stop;
    options.proxy = configuration.server.proxy;

    QStringList mirrors = configuration.server.mirrors;
    if (mirrors.isEmpty())
        mirrors.append(configuration.server.base_url);
    if (mirrors.size() == 1) {
        try {
            Outcome<Release> fetched = fetch_from_mirror(configuration, diagnostics, *session,
                                                         options, mirrors.front(), os, clock);
            if (!fetched)
                note_failure(network, mirrors.front(), nullptr);
            return fetched;
        } catch (const std::exception &error) {
            if (!stop.stop_requested())
                note_failure(network, mirrors.front(), &error);
            throw;
        }
    }
    // Every mirror is asked anyway: one that stalls is not asked twice.
    options.retry_stalls = false;

    std::optional<Release> best;
    QString best_mirror;
    std::optional<Failure> first_refusal;
    for (const QString &mirror : mirrors) {
        Outcome<Release> fetched = refusal("not asked");
        try {
            fetched = fetch_from_mirror(configuration, diagnostics, *session, options, mirror, os,
                                        clock);
        } catch (const std::exception &error) {
            if (stop.stop_requested())
                throw;
            fetched = refusal(error.what());
            note_failure(network, mirror, &error);
        }
        if (!fetched) {
            note_failure(network, mirror, nullptr);
            diagnostics.warning("Mirror " + mirror + " skipped: " + fetched.failure().message);
            if (!first_refusal)
                first_refusal = fetched.failure();
            continue;
        }
        const std::uint64_t serial = fetched.value().integrity.serial.value_or(0);
        if (best && serial <= best->integrity.serial.value_or(0)) {
            if (serial < best->integrity.serial.value_or(0))
                diagnostics.warning("Mirror " + mirror + " offers release serial "
                                    + QString::number(serial) + ", older than serial "
                                    + QString::number(best->integrity.serial.value_or(0)) + " from "
                                    + best_mirror);
            continue;
        }
        if (best)
            diagnostics.warning("Mirror " + best_mirror + " offers release serial "
                                + QString::number(best->integrity.serial.value_or(0))
                                + ", older than serial " + QString::number(serial) + " from "
                                + mirror);
        best = std::move(fetched.value());
        best_mirror = mirror;
    }
    if (!best)
        return *first_refusal;
    diagnostics.info("Release serial " + QString::number(best->integrity.serial.value_or(0))
                     + " from " + best_mirror);
    return std::move(*best);
}

// The release of the mirrors, checked against the serial this machine has accepted, which
// grows with it.
Outcome<Release> accept_release(const Configuration &configuration, DiagnosticSink &diagnostics,
                                TargetOs os, std::stop_token stop,
                                const ReleaseCatalog::Clock &clock, NetworkHealth *network,
                                bool record_serial)
{
    Outcome<Release> fetched = fetch_release(configuration, diagnostics, os, stop, clock, network);
    if (!fetched || configuration.server.release_public_key.isEmpty())
        return fetched;
    const std::uint64_t serial = *fetched.value().integrity.serial;
    const Outcome<std::uint64_t> accepted = read_accepted_serial(configuration);
    if (!accepted)
        return accepted.failure();
    if (serial < accepted.value())
        return refusal("Release serial too old: versions.yaml has serial " + std::to_string(serial)
                       + ", this machine has accepted serial " + std::to_string(accepted.value()));
    if (serial > accepted.value() && record_serial)
        store_accepted_serial(configuration, diagnostics, serial);
    return fetched;
}

} // namespace

ReleaseCatalog::ReleaseCatalog(const Configuration &configuration, DiagnosticSink &diagnostics,
                               Clock clock)
    : configuration_(configuration), diagnostics_(diagnostics), clock_(std::move(clock))
{ }

Outcome<Release> ReleaseCatalog::fetch(TargetOs os, std::stop_token stop,
                                       NetworkHealth *network) const
{
    QString reason;
    try {
        Outcome<Release> fetched = accept_release(configuration_, diagnostics_, os, std::move(stop),
                                                  clock_, network, record_serial_);
        if (fetched) {
            if (network)
                network->transfer_succeeded();
            return std::move(fetched.value());
        }
        reason = fetched.failure().message;
    } catch (const std::exception &error) {
        reason = QString::fromUtf8(error.what());
    }
    diagnostics_.error(QStringLiteral("Error getting the latest version: ") + reason);
    return Failure {{}, reason};
}

} // namespace vesk
