// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/flows/manager.h"

#include "vesk/config/config.h"
#include "vesk/engine/flows/threads.h"
#include "vesk/engine/installed/compact_json.h"
#include "vesk/engine/release/release_signature.h"
#include "vesk/support/diagnostics.h"
#include "vesk/support/http_session.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace vesk {
namespace {

using engine_detail::print_line;

QString host_os_name()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Darwin");
#else
    return QStringLiteral("Linux");
#endif
}

QString config_file_path()
{
    return join_path({VeskPath::APP_USER_DATA_DIR, VeskPath::APP_CONFIG_FILENAME});
}

// The highest publication serial accepted on this machine: a properly signed but older
// versions file (a replayed release with a known flaw, a stale mirror) is refused.
QString accepted_serial_path()
{
    return join_path({VeskPath::APP_USER_DATA_DIR, QStringLiteral("release_serial")});
}

// 0 when nothing was accepted yet. A file that cannot be read is an error, never a 0: that
// would silently lift the protection.
std::uint64_t read_accepted_serial()
{
    QFile file(accepted_serial_path());
    if (!file.exists())
        return 0;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Release serial unreadable: cannot read "
                                 + file.fileName().toStdString() + ": "
                                 + file.errorString().toStdString());
    const QByteArray text = file.read(64).trimmed();
    bool ok = false;
    const qulonglong serial = text.toULongLong(&ok);
    if (!ok || text.isEmpty()
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw std::runtime_error("Release serial unreadable: " + file.fileName().toStdString()
                                 + " does not hold a release serial; remove it to accept the "
                                   "server's current release");
    return serial;
}

// Replaced whole in one step, like the configuration file. Not being able to record it only
// weakens the next run's check, so it warns instead of failing this one.
void store_accepted_serial(std::uint64_t serial)
{
    QDir().mkpath(VeskPath::APP_USER_DATA_DIR);
    QSaveFile file(accepted_serial_path());
    const QByteArray text = QByteArray::number(static_cast<qulonglong>(serial)) + "\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        print_line("[WARNING]: Could not record the accepted release serial in " + file.fileName()
                   + ": " + file.errorString());
}

// The reasons a versions file is refused; the text names the reason first.
[[noreturn]] void refuse(const std::string &reason)
{
    throw std::runtime_error(reason);
}

// Fetched with the same session and size limit as the versions file. Only the exact bytes
// that were received are checked, before any of them is parsed.
void verify_release_signature(VeskRequestSession &session, const RequestOptions &options,
                              const std::string &versions_text)
{
    const std::string url = VeskServer::VERSION_SIGNATURE_URL.toStdString();
    const HttpResponse response = session.get(url, options);
    if (response.is_error_status())
        refuse("Release signature missing: " + url + " answered "
               + std::to_string(response.status));
    std::string signature;
    try {
        signature = release::decode_signature_file(response.body);
    } catch (const std::exception &error) {
        refuse(std::string("Release signature invalid: ") + error.what());
    }
    if (!release::verify_ed25519(VeskServer::RELEASE_PUBLIC_KEY.toStdString(), versions_text,
                                 signature))
        refuse("Release signature invalid: versions.yaml is not signed by this installer's "
               "release key");
}

void say_once_that_nothing_is_verified()
{
    static std::once_flag once;
    std::call_once(once, [] {
        print_line(QStringLiteral("[WARNING]: This installer was built without a release public "
                                  "key: the signature of versions.yaml is not verified."));
    });
}

} // namespace

VeskBaseManager::VeskBaseManager(VeskReporter *linker_, QObject *parent)
    : QObject(parent)
    , linker(linker_)
    , os_name(host_os_name())
    , platform_(platform::create_host_platform())
{ }

VeskBaseManager::~VeskBaseManager()
{
    // The concrete engine's destructor has already ended the run; this covers an engine that
    // never started one of its own.
    end_run_before_destruction();
}

void VeskBaseManager::end_run_before_destruction()
{
    // An engine destroyed mid-run (window closed) must not leave its thread running against a
    // dead object: ask it to stop and wait for the current chunk or member to end.
    if (current_thread) {
        terminate_thread();
        current_thread->wait();
        delete current_thread;
        current_thread = nullptr;
    }
}

void VeskBaseManager::set_platform(std::shared_ptr<platform::Platform> platform)
{
    platform_ = std::move(platform);
}

VeskEngineWorker *VeskBaseManager::get_current_worker() const
{
    return current_thread ? current_thread->worker() : nullptr;
}

void VeskBaseManager::sleep_thread_for_ms(int ms) const
{
    if (current_thread)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void VeskBaseManager::set_progress(int current, int end)
{
    const auto packed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(current)) << 32)
        | static_cast<std::uint32_t>(end);
    progress_.store(packed, std::memory_order_release);
}

std::pair<int, int> VeskBaseManager::progress_pair() const
{
    const std::uint64_t packed = progress_.load(std::memory_order_acquire);
    return {static_cast<int>(static_cast<std::uint32_t>(packed >> 32)),
            static_cast<int>(static_cast<std::uint32_t>(packed & 0xFFFFFFFFu))};
}

int VeskBaseManager::get_progress() const
{
    const auto [current, end] = progress_pair();
    if (end <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(current) / end * 100.0);
}

void VeskBaseManager::terminate_thread()
{
    cancel_operation_.request_stop();
}

void VeskBaseManager::start_run(VeskEngineThread *thread)
{
    // A cancelled earlier run must not stop this one at its first chunk. No thread of an
    // earlier run is left to read the old one.
    cancel_operation_ = std::stop_source();
    current_thread = thread;
    current_thread->start();
}

bool VeskBaseManager::dispose_of_current_thread()
{
    if (!current_thread)
        return false;
    if (current_thread->isRunning())
        current_thread->quit();
    current_thread->wait();
    current_thread->deleteLater();
    current_thread = nullptr;
    return true;
}

void VeskBaseManager::cancel_run()
{
    terminate_thread();
    dispose_of_current_thread();
}

void VeskBaseManager::end_run(EngineFlow flow, bool success, const QString &message)
{
    // After cancel_run the run is already disposed of; an end still queued must not show a
    // page of a flow that is being closed.
    if (!dispose_of_current_thread() || !linker)
        return;
    if (success)
        linker->run_finished(flow, message);
    else
        linker->run_failed(flow, message);
}

QString VeskBaseManager::join(std::initializer_list<QString> parts) const
{
    return join_path(os_name, parts);
}

#define VESK_EMIT(signal_call) \
    do { \
        if (VeskEngineWorker *worker = get_current_worker()) \
            emit worker->signal_call; \
    } while (false)

void VeskBaseManager::emit_status(const QString &text) const
{
    run_log::write(QStringLiteral("[STATUS]: ") + text);
    VESK_EMIT(status_signal(text));
}
void VeskBaseManager::emit_update_task() const
{
    VESK_EMIT(update_task_signal());
}
void VeskBaseManager::emit_update_total() const
{
    VESK_EMIT(update_total_signal());
}
void VeskBaseManager::emit_statistics(const QString &text) const
{
    VESK_EMIT(statistics_signal(text));
}
void VeskBaseManager::emit_increase_total_step_counter() const
{
    VESK_EMIT(increase_total_step_counter_signal());
}
void VeskBaseManager::emit_clear_bar() const
{
    VESK_EMIT(clear_bar_signal());
}
void VeskBaseManager::emit_show_spinner() const
{
    VESK_EMIT(show_spinner_signal());
}
void VeskBaseManager::emit_hide_spinner() const
{
    VESK_EMIT(hide_spinner_signal());
}

#undef VESK_EMIT

std::optional<VersionSection> VeskBaseManager::get_available_versions()
{
    try {
        auto session = create_request_session();
        RequestOptions options;
        options.connect_timeout = std::chrono::seconds(VeskServer::TIMEOUT_SECONDS);
        options.read_timeout = std::chrono::seconds(VeskServer::TIMEOUT_SECONDS);
        options.stop = cancel_token();
        const HttpResponse response
            = session->get(VeskServer::VERSION_FILE_URL.toStdString(), options);
        if (response.is_error_status())
            throw std::runtime_error(std::to_string(response.status) + " error for url "
                                     + response.url);

        const bool verifying = !VeskServer::RELEASE_PUBLIC_KEY.isEmpty();
        if (verifying)
            verify_release_signature(*session, options, response.body);
        else
            say_once_that_nothing_is_verified();

        VersionSection result = read_version_section(response.body, os_name);
        // The document has passed read_version_section's checks (no anchors or aliases, plain
        // data only), so loading it again for its integrity section is safe.
        release::ReleaseIntegrity integrity
            = release::read_release_integrity(YAML::Load(response.body));
        if (verifying) {
            if (!integrity.serial)
                refuse("Release serial missing: the signed versions.yaml has no "
                       + std::string(release::INTEGRITY_KEY) + "/" + release::SERIAL_KEY);
            const std::uint64_t accepted = read_accepted_serial();
            if (*integrity.serial < accepted)
                refuse("Release serial too old: versions.yaml has serial "
                       + std::to_string(*integrity.serial) + ", this machine has accepted serial "
                       + std::to_string(accepted));
            if (*integrity.serial > accepted)
                store_accepted_serial(*integrity.serial);
        }
        release_integrity_ = std::move(integrity);
        return result;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error getting the latest version: ")
                   + QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

std::optional<nlohmann::ordered_json> VeskBaseManager::read_application_config()
{
    try {
        QFile file(config_file_path());
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString() + ": "
                                     + file.fileName().toStdString());
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw std::runtime_error(file.errorString().toStdString());
        return read_configuration_text(
            std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error reading versions from file: ")
                   + QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

// Written beside the old file and renamed over it, so a crash or a full disk leaves either
// the old or the new file, never a partial one.
void write_configuration_file(const QString &path, const nlohmann::ordered_json &config)
{
    QSaveFile file(path);
    // Unbuffered: a failing write must be seen here, not lost in a flush at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw std::runtime_error(file.errorString().toStdString() + ": " + path.toStdString());
    const std::string text = to_compact_ascii_json(config);
    if (file.write(text.data(), static_cast<qint64>(text.size()))
        != static_cast<qint64>(text.size()))
        throw std::runtime_error(file.errorString().toStdString());
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

bool VeskBaseManager::update_application_config(const QString &new_app_version,
                                                const QString &new_model_version,
                                                const QString &new_binaries_version)
{
    try {
        auto config = read_application_config();
        if (!config || config->empty())
            throw std::runtime_error("Current configuration is not available.");
        if (!new_app_version.isEmpty())
            (*config)["application_version"] = new_app_version.toStdString();
        if (!new_model_version.isEmpty())
            (*config)["model_version"] = new_model_version.toStdString();
        if (!new_binaries_version.isEmpty())
            (*config)["binaries_version"] = new_binaries_version.toStdString();
        write_configuration_file(config_file_path(), *config);
        print_line(QStringLiteral("[INFO]: Application configuration updated successfully."));
        return true;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error updating application config: ")
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

} // namespace vesk
