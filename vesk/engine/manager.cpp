// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/manager.h"

#include "vesk/config/config.h"
#include "vesk/engine/compact_json.h"
#include "vesk/engine/diagnostics.h"
#include "vesk/engine/threads.h"
#include "vesk/utilities/app_ops.h"

#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <cstdio>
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

} // namespace

VeskBaseManager::VeskBaseManager(VeskReporter *linker_, QObject *parent)
    : QObject(parent)
    , linker(linker_)
    , os_name(host_os_name())
    , platform_(platform::create_host_platform())
{ }

VeskBaseManager::~VeskBaseManager()
{
    // An engine destroyed mid-run (window closed) must not leave its thread running against a
    // dead object: ask it to stop and wait for the current chunk or member to end.
    if (current_thread) {
        terminate_thread();
        current_thread->wait();
        delete current_thread;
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

// Sleeps only while a run thread exists, so a call made outside a run returns at once instead of
// blocking the caller.
void VeskBaseManager::sleep_thread_for_ms(int ms) const
{
    if (current_thread)
        QThread::msleep(static_cast<unsigned long>(ms));
}

// A pause of zero or less means no pause, so items follow one another without delay.
void VeskBaseManager::pause_after_item() const
{
    if (item_pause_ms_ > 0)
        QThread::msleep(static_cast<unsigned long>(item_pause_ms_));
}

// Packs current into the high 32 bits and end into the low 32 bits, so one atomic store publishes
// both and a reader never pairs the current of one call with the end of another. Example: current
// 3, end 10 gives 0x000000030000000A.
void VeskBaseManager::set_progress(int current, int end)
{
    const auto packed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(current)) << 32)
        | static_cast<std::uint32_t>(end);
    progress_.store(packed, std::memory_order_release);
}

// Reverses set_progress: the high half becomes current, the low half becomes end. Each half goes
// through uint32 first, so a negative value stored there comes back unchanged.
std::pair<int, int> VeskBaseManager::progress_pair() const
{
    const std::uint64_t packed = progress_.load(std::memory_order_acquire);
    return {static_cast<int>(static_cast<std::uint32_t>(packed >> 32)),
            static_cast<int>(static_cast<std::uint32_t>(packed & 0xFFFFFFFFu))};
}

// Example: current 3, end 10 gives 30, truncated toward zero. An end of zero or less returns 0
// rather than dividing by it.
int VeskBaseManager::get_progress() const
{
    const auto [current, end] = progress_pair();
    if (end <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(current) / end * 100.0);
}

// This only raises the cancel flag. The worker has to poll it and leave on its own, which is why
// callers wait on the thread afterwards.
void VeskBaseManager::terminate_thread()
{
    cancel_operation_.store(true, std::memory_order_release);
}

// The manager holds the thread from here until dispose_of_current_thread or the destructor
// releases it.
void VeskBaseManager::start_run(VeskEngineThread *thread)
{
    // A cancelled earlier run must not stop this one at its first chunk.
    cancel_operation_.store(false, std::memory_order_release);
    current_thread = thread;
    current_thread->start();
}

// The return value tells the caller whether this call disposed of a run. With no run it returns
// false and does nothing. quit ends the thread's event loop, wait blocks until the thread has
// finished, and deleteLater hands deletion to the event loop.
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

// The flag is raised before disposal so the worker can leave its loop; dispose then waits for it.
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

// Signals are emitted from the current worker object. With no run, get_current_worker returns null
// and the signal is dropped.
#define VESK_EMIT(signal_call) \
    do { \
        if (VeskEngineWorker *worker = get_current_worker()) \
            emit worker->signal_call; \
    } while (false)

void VeskBaseManager::emit_status(const QString &text) const
{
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

// An HTTP error status is turned into an exception so it reaches the same catch as network and
// parsing errors. Every failure is logged and ends in nullopt.
std::optional<VersionSection> VeskBaseManager::get_available_versions()
{
    try {
        auto session = create_request_session();
        RequestOptions options;
        options.connect_timeout = std::chrono::seconds(VeskServer::TIMEOUT_SECONDS);
        options.read_timeout = std::chrono::seconds(VeskServer::TIMEOUT_SECONDS);
        const HttpResponse response
            = session->get(VeskServer::VERSION_FILE_URL.toStdString(), options);
        if (response.is_error_status())
            throw std::runtime_error(std::to_string(response.status) + " error for url "
                                     + response.url);

        return read_version_section(response.body, os_name);
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error getting the latest version: ")
                   + QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

// A failure to open the file, a read error and a parsing failure are each logged and return
// nullopt. A successful read may still return an empty object, which callers check for separately.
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
    // A short write counts as a failure. The QSaveFile is then destroyed without commit, so its
    // temporary file is discarded and the old file stays.
    if (file.write(text.data(), static_cast<qint64>(text.size()))
        != static_cast<qint64>(text.size()))
        throw std::runtime_error(file.errorString().toStdString());
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

// An empty argument leaves its key unchanged. Example: ("2.1", "", "") rewrites only
// application_version. Other keys keep their order because the JSON is ordered. If the current
// file is missing or empty, nothing is written and false is returned.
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
