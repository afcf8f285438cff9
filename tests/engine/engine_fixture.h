// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Shared pieces of the engine tests: the configuration for a test server, archives made on the
// fly, a recording platform, a recording reporter, and a way to run a routine on an engine
// thread with its worker's signals observed as they are emitted.

#include "recording_reporter.h"
#include "support/files.h"
#include "support/https_server.h"
#include "support/recording_sink.h"
#include "support/test_configuration.h"
#include "vesk/config/config.h"
#include "vesk/engine/core/run_events.h"
#include "vesk/engine/flows/installer.h"
#include "vesk/engine/installed/installed_files.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/release/release_signature.h"
#include "vesk/platform/files.h"
#include "zip_members.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <zip.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::test {

// The system of a name the tests write ("Windows", "Darwin", "Linux").
inline TargetOs os_of(const QString &name)
{
    return target_os_named(name).value();
}

// Loads the configuration for an OS with an environment of our own and the test server's CA;
// returns it as the value an engine is given.
inline std::shared_ptr<const Configuration> configure(const QString &os_name, const QString &home,
                                                      const std::map<QString, QString> &environment,
                                                      const QString &base_url)
{
    load_configuration(
        test::configuration_inputs(os_name, environment, home, home + "/vesk", base_url,
                                   QString::fromStdString(TestCertificates::get().ca_file)));
    return current_configuration();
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
    std::vector<std::string> stopped_programs; // executable paths
    std::vector<std::string> awaited_programs; // executable paths
    std::vector<std::string> registry_deletions;
    // What stopping or waiting for a program comes to: by default nothing was running.
    platform::ProgramExit program_exit;
    platform::Result registry_result;
    platform::Result registry_deletion_result;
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
    // Folders made administrators-only: the path and whether everything inside was included.
    std::vector<std::pair<std::string, bool>> restricted;
    std::function<platform::Result(const std::string &, bool)> restrict_handler
        = [](const std::string &, bool) {
              return platform::Result::success();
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
    platform::Result delete_registry_key(const std::string &key_path) override
    {
        registry_deletions.push_back(key_path);
        return registry_deletion_result;
    }
    platform::Result restrict_to_administrators(const std::string &directory, bool below) override
    {
        restricted.emplace_back(directory, below);
        return restrict_handler(directory, below);
    }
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
    platform::ProgramExit stop_program(const std::string &executable_path,
                                       std::chrono::milliseconds) override
    {
        stopped_programs.push_back(executable_path);
        return program_exit;
    }
    platform::ProgramExit wait_for_program(const std::string &executable_path,
                                           std::chrono::milliseconds) override
    {
        awaited_programs.push_back(executable_path);
        return program_exit;
    }
    platform::Result shell_open(const std::string &) override { return {}; }
    std::optional<std::string> find_program(const std::string &name) override
    {
        return program_finder(name);
    }
    // The disk of a path: the host's own unless a test gives its disks.
    std::function<std::optional<platform::Volume>(const std::string &)> volume_finder
        = [](const std::string &path) {
              return platform::find_volume(path);
          };
    std::optional<platform::Volume> volume_of(const std::string &path) override
    {
        return volume_finder(path);
    }
};

// Sets a process environment variable for the life of the object.
class ScopedEnvironment
{
public:
    void set(const char *name, const QString &value)
    {
        if (!saved_.count(name))
            saved_[name] = qEnvironmentVariableIsSet(name)
                ? std::optional<QByteArray>(qgetenv(name))
                : std::nullopt;
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnvironment()
    {
        for (const auto &[name, value] : saved_) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<QByteArray>> saved_;
};

// A fresh current directory for the object's life. A fully qualified Windows path
// ("C:\Apps", "\\server\share") is a relative file name on this system: files a Windows run writes
// there land in this directory.
class ScopedCurrentDirectory
{
public:
    ScopedCurrentDirectory() : previous_(QDir::currentPath())
    {
        QDir::setCurrent(directory.path());
    }
    ~ScopedCurrentDirectory() { QDir::setCurrent(previous_); }

    QTemporaryDir directory;

private:
    QString previous_;
};

// The configuration of an OS in a sandbox below root: HOME and every folder the configuration
// reads (Windows: ProgramData, PUBLIC, Program Files, LocalAppData, Temp; Linux: the XDG
// folders, also set in the process environment, which the layout reads; macOS: the component
// directory, a system folder, given to the engine in its configuration).
inline std::shared_ptr<const Configuration> configure_sandbox(const QString &os,
                                                              const QString &root,
                                                              ScopedEnvironment &env,
                                                              const std::string &base_url)
{
    const QString server = QString::fromStdString(base_url);
    env.set("HOME", root + "/home");
    if (os == "Windows") {
        env.set("ProgramData", root + "/ProgramData");
        env.set("PUBLIC", root + "/Public");
        return configure(os, root + "/home",
                         {{"ProgramFiles", root + "/Program Files"},
                          {"LOCALAPPDATA", root + "/LocalAppData"},
                          {"ProgramData", root + "/ProgramData"},
                          {"TEMP", root + "/Temp"}},
                         server);
    }
    if (os == "Linux") {
        const std::map<QString, QString> xdg {{"XDG_CONFIG_HOME", root + "/home/.config"},
                                              {"XDG_DATA_HOME", root + "/home/.local/share"},
                                              {"XDG_CACHE_HOME", root + "/home/.cache"},
                                              {"XDG_DESKTOP_DIR", root + "/home/Desktop"}};
        for (const auto &[name, value] : xdg)
            env.set(name.toUtf8().constData(), value);
        return configure(os, root + "/home", xdg, server);
    }
    auto configuration
        = std::make_shared<Configuration>(*configure(os, root + "/home", {}, server));
    configuration->paths.component_dir
        = root + "/Library/Application Support/Quorvantis/Pictoriva/components";
    return configuration;
}

// Where the test release (application 2.0.1, models m2, binaries b3) lies on the server.
inline std::string release_archive_url(const QString &os, const std::string &kind)
{
    const std::string o = os.toStdString();
    if (kind == "application")
        return "/application/2.0.1/" + o + "/qilm_2.0.1.zip";
    if (kind == "models")
        return "/models/m2/" + o + "/models_m2.zip";
    return "/binaries/b3/" + o + "/binaries_b3.zip";
}

// The three archives of the test release for an OS, below the server's root.
inline void serve_release_archives(const std::filesystem::path &served, const QString &os)
{
    auto archive = [&](const std::string &kind) {
        return served / release_archive_url(os, kind).substr(1);
    };
    if (os == "Windows") {
        make_zip(archive("application"),
                 {{"Pictoriva/qilm.exe", "MZ"}, {"Pictoriva/vesk/assets/ui/icons/qilm.ico", "i"}});
        make_zip(archive("binaries"), {{"installer.exe", "MZ"}});
    } else if (os == "Linux") {
        make_zip(archive("application"),
                 {{"Pictoriva/qilm", "#!/bin/sh\nexit 0\n", S_IFREG | 0755},
                  {"Pictoriva/vesk/assets/ui/icons/qilm.png", "png"}});
        make_zip(archive("binaries"), {{"installer", "#!/bin/sh\n", S_IFREG | 0755}});
    } else {
        make_zip(archive("application"), {{"Pictoriva.app/Contents/MacOS/qilm", "#!/bin/sh\n"}});
        make_zip(archive("binaries"), {{"installer.app/Contents/MacOS/installer", "#!/bin/sh\n"}});
    }
    make_zip(archive("models"), {{"models/model.bin", "weights"}});
}

// Every regular file below folder with its content, by its "/"-separated path below it; nothing
// when the folder is not there.
inline std::map<std::string, std::string> files_below(const std::filesystem::path &folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end;
         !error && entry != end; entry.increment(error)) {
        if (entry->is_regular_file())
            files[entry->path().lexically_relative(folder).generic_string()]
                = read_file(entry->path());
    }
    return files;
}

// A file's entry in the installed-file record as the installer writes it: its size (or another
// one, for a file changed since it was recorded), modification time and SHA-256.
inline nlohmann::json record_entry(const std::filesystem::path &file,
                                   std::optional<std::uint64_t> size = std::nullopt)
{
    const std::optional<InstalledFile> stamp = file_stamp(file);
    if (!stamp)
        throw std::runtime_error("no file " + file.string());
    return {{"size", size.value_or(stamp->size)},
            {"mtime", stamp->mtime},
            {"sha256", release::sha256_of_file(file.string())}};
}

// What the publisher's folder (the default install directory) may hold besides the product: the
// publisher's other product, the user's own file, and a folder that the application archive
// shares with the other product, with that product's file and one the previous installation's
// record names but that has changed since.
inline const std::map<std::string, std::string> &not_the_products_files()
{
    static const std::map<std::string, std::string> files {
        {"OtherProduct/other.exe", "the publisher's other product"},
        {"notes.txt", "the user's own"},
        {"Common/other.dll", "the other product's library"},
        {"Common/changed-since.dll", "changed since it was recorded"},
    };
    return files;
}

// An application archive whose files lie also outside the product's folder: in the shared
// folder, in folders of its own and beside the product's folder.
inline std::vector<ZipMember> application_with_shared_parts(const std::string &executable,
                                                            const std::string &version)
{
    return {{"Pictoriva/" + executable, "application " + version, S_IFREG | 0755},
            {"Pictoriva/vesk/assets/ui/icons/qilm.png", "icon"},
            {"Common/pictoriva.dll", "shared library " + version},
            {"Shared/pictoriva/settings.ini", "settings " + version},
            {"Pictoriva-readme.txt", "readme " + version}};
}

inline QStringList lines_starting(const QStringList &journal, const QString &prefix)
{
    QStringList found;
    for (const QString &line : journal) {
        if (line.startsWith(prefix))
            found << line.mid(prefix.size());
    }
    return found;
}

// The test release's versions file: the same section for every OS.
inline void serve_versions_section(HttpsTestServer &server, const std::string &section)
{
    write_file(server.root() / "versions.yaml",
               "DARWIN:\n  " + section + "\nWINDOWS:\n  " + section + "\nLINUX:\n  " + section
                   + "\n");
}

// The integrity records of every archive below the server's root, as a publisher writes them:
// size, SHA-256 and the members' uncompressed size.
inline release::ReleaseIntegrity records_of_served_archives(const std::filesystem::path &served)
{
    release::ReleaseIntegrity integrity;
    integrity.serial = 1;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(served)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".zip")
            continue;
        int error = 0;
        zip_t *archive = zip_open(entry.path().c_str(), ZIP_RDONLY, &error);
        std::uint64_t uncompressed = 0;
        if (archive) {
            for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
                zip_stat_t stat;
                if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) == 0)
                    uncompressed += stat.size;
            }
            zip_discard(archive);
        }
        release::ArchiveRecord record {static_cast<std::uint64_t>(entry.file_size()),
                                       release::sha256_of_file(entry.path().string()),
                                       std::nullopt};
        if (archive)
            record.uncompressed_size = uncompressed;
        integrity.archives[std::filesystem::relative(entry.path(), served).generic_string()]
            = record;
    }
    return integrity;
}

// The test release's versions file with the records of the archives served now (unsigned: the
// tests' configurations have no release key, and the records are checked all the same).
inline void serve_versions_with_records(HttpsTestServer &server, const std::string &section)
{
    YAML::Emitter out;
    out << YAML::BeginMap;
    release::emit_release_integrity(out, records_of_served_archives(server.root()));
    out << YAML::EndMap;
    write_file(server.root() / "versions.yaml",
               "DARWIN:\n  " + section + "\nWINDOWS:\n  " + section + "\nLINUX:\n  " + section
                   + "\n" + out.c_str() + "\n");
}

// Stand-ins for the macOS programs: each records its arguments as one JSON line; osascript
// decodes the AppleScript string literal and runs the script with sh -c, or refuses.
inline void write_stand_ins(const std::filesystem::path &bin)
{
    const std::string record = "import json, os, subprocess, sys\n"
                               "with open(os.environ['STANDIN_LOG'], 'a') as log:\n"
                               "    log.write(json.dumps([os.path.basename(sys.argv[0])] + "
                               "sys.argv[1:]) + '\\n')\n";
    write_file(bin / "osascript",
               "#!/usr/bin/env python3\n" + record
                   + "if os.path.exists(os.environ['STANDIN_REFUSE']):\n"
                     "    sys.stderr.write('0:1: execution error: User canceled. (-128)\\n')\n"
                     "    sys.exit(1)\n"
                     "command = sys.argv[2]\n"
                     "prefix = 'do shell script '\n"
                     "assert sys.argv[1] == '-e' and command.startswith(prefix)\n"
                     "decoder = json.JSONDecoder()\n"
                     "script, end = decoder.raw_decode(command, len(prefix))\n"
                     "middle = ' with administrator privileges with prompt '\n"
                     "assert command[end:].startswith(middle)\n"
                     "prompt, end = decoder.raw_decode(command, end + len(middle))\n"
                     "assert end == len(command)\n"
                     "sys.exit(subprocess.call(['sh', '-c', script]))\n");
    write_file(bin / "ditto",
               "#!/usr/bin/env python3\n" + record
                   + "assert sys.argv[1:3] == ['-xk', '--rsrc']\n"
                     "sys.exit(subprocess.call(['unzip', '-o', '-q', sys.argv[3], '-d', "
                     "sys.argv[4]]))\n");
    write_file(bin / "chown", "#!/usr/bin/env python3\n" + record);
    for (const char *name : {"osascript", "ditto", "chown"})
        std::filesystem::permissions(bin / name,
                                     std::filesystem::perms::owner_all
                                         | std::filesystem::perms::group_read
                                         | std::filesystem::perms::others_read);
}

// The stand-ins of the macOS programs set up in root/bin, first on PATH: the record of their
// calls, and a switch that makes osascript answer like a dismissed password dialog.
class MacStandIns
{
public:
    MacStandIns(const std::filesystem::path &root, ScopedEnvironment &environment)
        : log_(root / "stand-in-calls"), refuse_(root / "refuse")
    {
        const std::filesystem::path bin = root / "bin";
        write_stand_ins(bin);
        environment.set("PATH", QString::fromStdString(bin.string()) + ":" + qgetenv("PATH"));
        environment.set("STANDIN_LOG", QString::fromStdString(log_.string()));
        environment.set("STANDIN_REFUSE", QString::fromStdString(refuse_.string()));
    }

    void refuse_privileges() const { write_file(refuse_, ""); }

    // One call per line: the program's name, then its arguments.
    std::vector<QStringList> calls() const
    {
        std::vector<QStringList> calls;
        std::ifstream log(log_);
        for (std::string line; std::getline(log, line);) {
            QStringList call;
            for (const auto &item : nlohmann::json::parse(line))
                call << QString::fromStdString(item.get<std::string>());
            calls.push_back(call);
        }
        return calls;
    }
    bool called(const QStringList &expected) const
    {
        const auto all = calls();
        return std::find(all.begin(), all.end(), expected) != all.end();
    }

private:
    std::filesystem::path log_;
    std::filesystem::path refuse_;
};

// A process handler for the recording platform that runs the program for real (the macOS
// stand-ins), in working_directory.
inline RecordingPlatform::ProcessHandler run_processes_in(const QString &working_directory)
{
    return [working_directory](const std::string &program, const std::vector<std::string> &args) {
        QStringList arguments;
        for (const std::string &argument : args)
            arguments << QString::fromStdString(argument);
        QProcess process;
        process.setWorkingDirectory(working_directory);
        process.start(QString::fromStdString(program), arguments);
        platform::ProcessResult result;
        result.started = process.waitForStarted();
        process.waitForFinished(60000);
        result.exit_code = process.exitCode();
        result.standard_output = process.readAllStandardOutput().toStdString();
        result.standard_error = process.readAllStandardError().toStdString();
        return result;
    };
}

inline std::optional<std::string> find_on_path(const std::string &name)
{
    const QString found = QStandardPaths::findExecutable(QString::fromStdString(name));
    if (found.isEmpty())
        return std::nullopt;
    return found.toStdString();
}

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

// The reports of a routine, seen as they are made: the name of each report, and the statistics
// lines.
struct ObservedEvents : RunEvents
{
    std::function<void(const QString &name)> on_report = [](const QString &) {
    };
    std::function<void(const QString &line)> on_statistics = [](const QString &) {
    };

    void task_progress_changed() override { on_report("task"); }
    void statistics(const QString &line) override
    {
        on_report("statistics");
        on_statistics(line);
    }
    void total_progress_changed() override { on_report("total"); }
    void step_completed() override { on_report("step"); }
};

} // namespace vesk::test
