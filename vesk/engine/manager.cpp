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

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <set>
#include <sstream>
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

// The versions file is outside input: plain mappings, sequences and scalars only. A tag that
// asks for anything beyond YAML's own core types is refused rather than ignored.
void require_plain_data(const YAML::Node &node)
{
    static const std::set<std::string> core_tags {"?",
                                                  "!",
                                                  "tag:yaml.org,2002:str",
                                                  "tag:yaml.org,2002:int",
                                                  "tag:yaml.org,2002:float",
                                                  "tag:yaml.org,2002:bool",
                                                  "tag:yaml.org,2002:null",
                                                  "tag:yaml.org,2002:map",
                                                  "tag:yaml.org,2002:seq",
                                                  "tag:yaml.org,2002:timestamp"};
    const std::string &tag = node.Tag();
    if (!tag.empty() && !core_tags.count(tag))
        throw std::runtime_error("unsupported YAML tag " + tag);
    if (node.IsMap()) {
        for (const auto &member : node) {
            require_plain_data(member.first);
            require_plain_data(member.second);
        }
    } else if (node.IsSequence()) {
        for (const auto &element : node)
            require_plain_data(element);
    }
}

// Finds anchors and aliases in the first document (the one YAML::Load reads), from the parser's
// events alone: nothing is resolved, so the look costs the same whatever the aliases would
// expand to.
class AnchorFinder final : public YAML::EventHandler
{
public:
    bool found = false;

    void OnDocumentStart(const YAML::Mark &) override { }
    void OnDocumentEnd() override { }
    void OnNull(const YAML::Mark &, YAML::anchor_t anchor) override { note(anchor); }
    void OnAlias(const YAML::Mark &, YAML::anchor_t) override { found = true; }
    void OnScalar(const YAML::Mark &, const std::string &, YAML::anchor_t anchor,
                  const std::string &) override
    {
        note(anchor);
    }
    void OnSequenceStart(const YAML::Mark &, const std::string &, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override
    {
        note(anchor);
    }
    void OnSequenceEnd() override { }
    void OnMapStart(const YAML::Mark &, const std::string &, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override
    {
        note(anchor);
    }
    void OnMapEnd() override { }

private:
    void note(YAML::anchor_t anchor) { found = found || anchor != YAML::NullAnchor; }
};

// The versions file needs no anchors or aliases, and an alias is walked again at every use:
// a few hundred bytes of nested aliases ("billion laughs") would keep any reader busy for
// minutes. Refused before the document is loaded.
void refuse_anchors_and_aliases(const std::string &text)
{
    std::istringstream stream(text);
    YAML::Parser parser(stream);
    AnchorFinder finder;
    parser.HandleNextDocument(finder);
    if (finder.found)
        throw std::runtime_error("the versions file uses YAML anchors or aliases");
}

QString config_file_path()
{
    return join_path({VeskPath::APP_USER_DATA_DIR, VeskPath::APP_CONFIG_FILENAME});
}

} // namespace

std::optional<std::vector<QString>> VersionSection::versions(const QString &key) const
{
    for (const auto &[name, list] : lists) {
        if (name == key)
            return list;
    }
    return std::nullopt;
}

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

void VeskBaseManager::sleep_thread_for_ms(int ms) const
{
    if (current_thread)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void VeskBaseManager::pause_after_item() const
{
    if (item_pause_ms_ > 0)
        QThread::msleep(static_cast<unsigned long>(item_pause_ms_));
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
    cancel_operation_.store(true, std::memory_order_release);
}

void VeskBaseManager::start_run(VeskEngineThread *thread)
{
    // A cancelled earlier run must not stop this one at its first chunk.
    cancel_operation_.store(false, std::memory_order_release);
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
        const HttpResponse response
            = session->get(VeskServer::VERSION_FILE_URL.toStdString(), options);
        if (response.is_error_status())
            throw std::runtime_error(std::to_string(response.status) + " error for url "
                                     + response.url);

        refuse_anchors_and_aliases(response.body);
        const YAML::Node document = YAML::Load(response.body);
        if (!document.IsDefined() || document.IsNull())
            throw std::runtime_error("No data found in the response");
        require_plain_data(document);
        if (!document.IsMap())
            throw std::runtime_error("the versions file is not a mapping");

        const std::string key = os_name.toUpper().toStdString();
        const YAML::Node section = document[key];
        if (!section.IsDefined() || section.IsNull())
            throw std::runtime_error("missing key '" + key + "'");
        if (!section.IsMap())
            throw std::runtime_error("section '" + key + "' is not a mapping");

        VersionSection result;
        for (const auto &member : section) {
            std::vector<QString> versions;
            if (member.second.IsSequence()) {
                for (const auto &element : member.second) {
                    if (!element.IsScalar())
                        throw std::runtime_error("a version is not a plain value");
                    versions.push_back(QString::fromStdString(element.Scalar()));
                }
            } else if (!member.second.IsNull()) {
                throw std::runtime_error("'" + member.first.as<std::string>()
                                         + "' is not a list of versions");
            }
            result.lists.emplace_back(QString::fromStdString(member.first.as<std::string>()),
                                      std::move(versions));
        }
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
        auto parsed = nlohmann::ordered_json::parse(content.constData(),
                                                    content.constData() + content.size());
        if (!parsed.is_object())
            throw std::runtime_error("the configuration is not a JSON object");
        return parsed;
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
