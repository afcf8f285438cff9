// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Shared pieces of the engine tests: the configuration for a test server, archives made on the
// fly, a recording platform, the recording window wired to a real VeskLinker, and a way to run
// a routine on an engine thread with its worker's signals observed as they are emitted.

#include "support/files.h"
#include "support/https_server.h"
#include "support/test_configuration.h"
#include "vesk/config/config.h"
#include "vesk/engine/installer.h"
#include "vesk/engine/threads.h"
#include "vesk/linker.h"
#include "vesk/mainwindow.h"
#include "vesk/pageInstall/install_page.h"
#include "vesk/pageInstall/page_manager.h"
#include "vesk/pageUninstall/page_manager.h"
#include "vesk/pageUninstall/uninstall_page.h"
#include "vesk/pageUpdate/page_manager.h"
#include "vesk/pageUpdate/update_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <zip.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk::test {

struct ZipMember
{
    std::string name;
    std::string content;
    unsigned unix_mode = 0; // with the file type bits; 0: none recorded
    bool stored = false; // kept as is instead of deflated
};

inline ZipMember directory_member(std::string name)
{
    return {std::move(name), {}, 0};
}

// Builds a real archive with libzip.
inline void make_zip(const std::filesystem::path &path, const std::vector<ZipMember> &members)
{
    std::filesystem::create_directories(path.parent_path());
    int error = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.string());
    for (const ZipMember &member : members) {
        zip_int64_t index = -1;
        if (!member.name.empty() && member.name.back() == '/') {
            index = zip_dir_add(archive, member.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t *source
                = zip_source_buffer(archive, member.content.data(), member.content.size(), 0);
            index = zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        if (index < 0)
            throw std::runtime_error(std::string("zip: ") + zip_strerror(archive));
        if (member.stored)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (member.unix_mode != 0)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(member.unix_mode) << 16);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error(std::string("zip close: ") + zip_strerror(archive));
}

// Loads the configuration for an OS with an environment of our own and the test server's CA.
inline void configure(const QString &os_name, const QString &home,
                      const std::map<QString, QString> &environment, const QString &base_url)
{
    load_configuration(
        test::configuration_inputs(os_name, environment, home, home + "/vesk", base_url,
                                   QString::fromStdString(TestCertificates::get().ca_file)));
}

// Records every call; processes answer through a replaceable handler.
class RecordingPlatform : public platform::Platform
{
public:
    using ProcessHandler = std::function<platform::ProcessResult(const std::string &,
                                                                 const std::vector<std::string> &)>;

    std::vector<std::pair<std::string, std::vector<platform::RegistryValue>>> registry_writes;
    std::vector<platform::ShellLink> links;
    std::vector<platform::DesktopEntry> desktop_entries;
    std::vector<std::vector<std::string>> processes; // program, then arguments
    std::vector<std::vector<std::string>> detached;
    platform::Result registry_result;
    platform::Result link_result;
    // Links whose path ends with this text fail with link_result; empty: every link.
    std::string failing_link_suffix;
    ProcessHandler process_handler = [](const std::string &, const std::vector<std::string> &) {
        platform::ProcessResult result;
        result.started = true;
        result.exit_code = 0;
        return result;
    };
    std::function<std::optional<std::string>(const std::string &)> program_finder
        = [](const std::string &) {
              return std::nullopt;
          };

    platform::Result write_registry_values(
        const std::string &key_path, const std::vector<platform::RegistryValue> &values) override
    {
        registry_writes.emplace_back(key_path, values);
        return registry_result;
    }
    std::optional<std::vector<platform::RegistryValue>> read_registry_values(
        const std::string &, const std::vector<std::string> &) override
    {
        return std::nullopt;
    }
    platform::Result delete_registry_key(const std::string &) override { return {}; }
    platform::Result create_shell_link(const platform::ShellLink &link) override
    {
        links.push_back(link);
        if (!failing_link_suffix.empty() && !link.link_path.ends_with(failing_link_suffix))
            return {};
        return link_result;
    }
    platform::Result write_desktop_entry(const platform::DesktopEntry &entry) override
    {
        desktop_entries.push_back(entry);
        return {};
    }
    platform::ProcessResult run_process(const std::string &program,
                                        const std::vector<std::string> &arguments) override
    {
        std::vector<std::string> call {program};
        call.insert(call.end(), arguments.begin(), arguments.end());
        processes.push_back(call);
        return process_handler(program, arguments);
    }
    platform::Result start_detached(const std::string &program,
                                    const std::vector<std::string> &arguments) override
    {
        std::vector<std::string> call {program};
        call.insert(call.end(), arguments.begin(), arguments.end());
        detached.push_back(call);
        return {};
    }
    platform::Result shell_open(const std::string &) override { return {}; }
    std::optional<std::string> find_program(const std::string &name) override
    {
        return program_finder(name);
    }
};

// The window and pages as the linker sees them, recording into the Journal.
struct RecordingWindow
{
    RecordingWindow()
    {
        window.home_container = &home;
        window.install_page_container = &install_manager;
        window.update_page_container = &update_manager;
        window.uninstall_page_container = &uninstall_manager;
        install_manager.install_page = &install_page;
        update_manager.update_page = &update_page;
        update_page.progressbar = &update_bar;
        uninstall_manager.uninstall_page = &uninstall_page;
        Journal::get().reset(QThread::currentThread());
    }

    VContainer home;
    MainWindow window;
    pageInstall::InstallPageManager install_manager;
    pageInstall::InstallPage install_page;
    pageUpdate::UpdatePageManager update_manager;
    pageUpdate::UpdatePage update_page;
    VeskHProgressBar update_bar;
    pageUninstall::UninstallPageManager uninstall_manager;
    pageUninstall::UninstallPage uninstall_page;
    VeskLinker linker {&window};
};

// Spins the GUI thread's event loop until the condition holds or the time is up.
inline bool process_events_until(const std::function<bool()> &condition, int timeout_ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    return true;
}

class FunctionWorker : public VeskEngineWorker
{
public:
    explicit FunctionWorker(std::function<void()> body) : body_(std::move(body)) { }
    void run() override { body_(); }

private:
    std::function<void()> body_;
};

// An engine whose routines can be run on an engine thread of their own, the way a sequence
// runs them; `observe` connects to the worker (directly, on the engine thread) before start.
class EngineUnderTest : public Installer
{
public:
    using Installer::Installer;

    template<typename Routine>
    auto run_on_engine_thread(Routine routine,
                              const std::function<void(VeskEngineWorker *)> &observe = {})
    {
        decltype(routine()) result {};
        current_thread = new VeskEngineThread(new FunctionWorker([&] { result = routine(); }));
        if (observe)
            observe(current_thread->worker());
        current_thread->start();
        current_thread->wait();
        delete current_thread;
        current_thread = nullptr;
        return result;
    }
};

} // namespace vesk::test
