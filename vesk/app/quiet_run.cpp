// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/app/quiet_run.h"

#include "vesk/config/config.h"
#include "vesk/engine/flows/health_check.h"
#include "vesk/engine/flows/installer.h"
#include "vesk/engine/flows/uninstaller.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/engine/installed/configuration_file.h"
#include "vesk/engine/layout/layout.h"
#include "vesk/engine/run/reporter.h"
#include "vesk/support/diagnostics.h"
#include "vesk/support/run_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSocketNotifier>

#include <atomic>
#include <iostream>
#include <memory>

#if !defined(Q_OS_WIN)
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vesk {

namespace {

constexpr qint64 progress_interval_ms = 1000;

// Builds a new log path in the user temp directory from the UTC time to the second plus the
// process id, so two quiet runs started in the same second still write separate files;
// open_run_log creates the directory before opening it.
QString default_log_path(const Configuration &configuration)
{
    const QString stamp
        = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return QDir(configuration.paths.user_temp_dir)
        .filePath(VeskText::APP_NAME + QStringLiteral("-installer-") + stamp + u'-'
                  + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".log"));
}

// Gives the one log line about the product's state; open_run_log and close_run_log both write it,
// so the log shows the installation before and after the run. A version is reported only when the
// configuration file exists, names an install directory, the executable in that directory's layout
// exists and application_version is a string; every other case reads "is not installed".
QString installed_product_line(const Configuration &settings)
{
    // Read only when it is there: its absence is not an error of this run.
    if (!QFileInfo::exists(
            QDir(settings.paths.user_data_dir).filePath(settings.paths.config_filename)))
        return log_line(LogLevel::info, VeskText::APP_NAME + QStringLiteral(" is not installed."));
    const auto configuration = ConfigurationFile(settings, standard_output()).read();
    // The configuration file outlives an uninstallation: the product counts as installed only
    // while its executable is there.
    const Outcome<QString> install_dir = configured_install_directory(configuration);
    // The executable's path comes from the installed layout built from the host OS and the
    // configured directory; a failed Outcome stops the && chain before any layout is built.
    const bool executable_present
        = install_dir
        && QFileInfo::exists(
              installed_layout(settings, LayoutInputs::from_host(settings.os, install_dir.value()))
                  .executable_path);
    if (executable_present && configuration->contains("application_version")
        && (*configuration)["application_version"].is_string())
        return log_line(LogLevel::info,
                        QStringLiteral("Installed ") + VeskText::APP_NAME
                            + QStringLiteral(" version: ")
                            + QString::fromStdString(
                                (*configuration)["application_version"].get<std::string>()));
    return log_line(LogLevel::info, VeskText::APP_NAME + QStringLiteral(" is not installed."));
}

#if !defined(Q_OS_WIN)
// SIGINT and SIGTERM reach the event loop through a pipe: the handler may only write.
int interrupt_pipe[2] = {-1, -1};

// Runs in signal context, so it does nothing but write the signal number as one byte; the pipe is
// non-blocking, so a full pipe loses the byte instead of blocking the handler.
extern "C" void on_interrupt_signal(int signal_number)
{
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = ::write(interrupt_pipe[1], &byte, 1);
}
#endif

// The reporter of a quiet run: status and diagnostic lines are in the log already (the engine
// writes them there); progress is logged at most once a second per component; the end of the run
// ends the event loop with its exit status.
class QuietRun : public QObject, public VeskReporter
{
public:
    QuietRun(std::shared_ptr<const Configuration> configuration, const CommandLine &command_line)
        : configuration_(std::move(configuration)), command_line_(command_line)
    { }

    // Starts the engine the flow names and then blocks in the event loop until run_ended or
    // interrupted calls QCoreApplication::exit; the status given there is what exec returns.
    // Interrupts are watched first, so a signal during start-up already reaches the loop.
    int run()
    {
        watch_interrupts();
        switch (command_line_.flow) {
        case EngineFlow::install: {
            auto *installer = new Installer(configuration_, this, this);
            if (command_line_.install_directory)
                installer->set_app_install_dir(*command_line_.install_directory);
            // Only an install keeps installer_; interrupted reads it to decide whether a signal
            // can cancel anything.
            installer_ = installer;
            engine_ = installer;
            installer->start_install_worker();
            break;
        }
        case EngineFlow::update: {
            auto *updater = new Updater(configuration_, this, this);
            engine_ = updater;
            updater->start_update_worker();
            break;
        }
        case EngineFlow::uninstall: {
            auto *uninstaller = new Uninstaller(configuration_, this, this);
            engine_ = uninstaller;
            uninstaller->start_uninstall_worker();
            break;
        }
        }
        return QCoreApplication::exec();
    }

    QString result() const { return result_; }

    void status(EngineFlow, const QString &) override { }
    void statistics(EngineFlow, const QString &statistics) override { statistics_ = statistics; }
    // Throttles progress: once next_component has invalidated the timer, the next call logs at
    // once, and later calls log only after 1000 ms. Example: calls at 0, 400 and 1100 ms log at 0
    // and 1100. The line holds the engine's percentage and, when statistics has sent any, the
    // latest statistics text.
    void task_progress_changed(EngineFlow) override
    {
        if (engine_ == nullptr
            || (since_progress_.isValid() && since_progress_.elapsed() < progress_interval_ms))
            return;
        since_progress_.start();
        QString line
            = QStringLiteral("[PROGRESS]: ") + QString::number(engine_->get_progress()) + u'%';
        if (!statistics_.isEmpty())
            line += QStringLiteral(" (") + statistics_ + u')';
        run_log::write(line);
    }
    void total_progress_changed(EngineFlow) override { }
    // A finished step and a cleared task bar both start a new component: its first progress call
    // logs at once and the previous component's statistics are dropped.
    void step_completed(EngineFlow) override { next_component(); }
    void clear_task_bar(EngineFlow) override { next_component(); }
    void clear_total_bar(EngineFlow) override { }
    void show_spinner(EngineFlow) override { }
    void hide_spinner(EngineFlow) override { }

    void steps_announced(EngineFlow, int) override { }

    // Maps the engine's outcome to the exit status and to the result word close_run_log writes:
    // success gives 0, any failure 1603; a non-empty message goes to the log at info or error
    // level.
    void run_ended(EngineFlow, const RunResult &run) override
    {
        // The uninstall flow's failures have no message: its last status line, already in the
        // log, says what went wrong.
        if (run.succeeded()) {
            if (!run.message.isEmpty())
                run_log::write(LogLevel::info, run.message);
            result_ = QStringLiteral("success");
            QCoreApplication::exit(exit_code::success);
            return;
        }
        if (!run.message.isEmpty())
            run_log::write(LogLevel::error, run.message);
        result_ = QStringLiteral("failed");
        QCoreApplication::exit(exit_code::fatal_error);
    }

private:
    void next_component()
    {
        since_progress_.invalidate();
        statistics_.clear();
    }

    // On POSIX, SIGINT and SIGTERM are routed into the event loop: the handler writes to the pipe
    // and a QSocketNotifier on its read end calls interrupted on the main thread, where logging
    // and Qt calls are allowed. If the pipe cannot be made, the signals keep their default action.
    void watch_interrupts()
    {
#if !defined(Q_OS_WIN)
        // O_NONBLOCK lets the drain loop below stop once the pipe is empty and keeps the handler's
        // write from blocking; O_CLOEXEC keeps the pipe out of processes this one starts.
        if (::pipe2(interrupt_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            run_log::write(LogLevel::warning, QStringLiteral("Interrupts cannot be watched."));
            return;
        }
        auto *notifier = new QSocketNotifier(interrupt_pipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            unsigned char byte = 0;
            // Reads until read no longer returns one byte, so each of several signals that arrived
            // together is handled.
            while (::read(interrupt_pipe[0], &byte, 1) == 1)
                interrupted(byte);
        });
        struct sigaction action
        { };
        action.sa_handler = on_interrupt_signal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART makes system calls the signal interrupted resume instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
#endif
        // Windows: the installer is a windowed program without a console, so no console event
        // reaches a quiet run; it ends when its run ends.
    }

    // Only a running installation is cancelled: without an installer the signal is logged and the
    // run goes on; with an installer whose worker thread is null, nothing happens and run_ended
    // gives the status. A cancel leaves the loop at once with 1602 and the result "cancelled".
    void interrupted(int signal_number)
    {
        run_log::write(LogLevel::info,
                       QStringLiteral("Interrupted (signal ") + QString::number(signal_number)
                           + u')');
        // An installation stops at the next chunk or member, as the page's Cancel does; an
        // update or an uninstallation has no point at which it could stop safely.
        if (installer_ == nullptr) {
            run_log::write(LogLevel::info, QStringLiteral("The run finishes first."));
            return;
        }
        if (installer_->get_current_thread() == nullptr)
            return;
        installer_->cancel_install_worker();
        run_log::write(LogLevel::info, QStringLiteral("Installation was cancelled."));
        result_ = QStringLiteral("cancelled");
        QCoreApplication::exit(exit_code::cancelled);
    }

    std::shared_ptr<const Configuration> configuration_;
    CommandLine command_line_;
    // The engine run started; task_progress_changed reads its progress and does nothing while it
    // is null.
    VeskBaseManager *engine_ = nullptr;
    Installer *installer_ = nullptr;
    QString statistics_;
    QElapsedTimer since_progress_;
    // Stays "failed" unless run_ended or interrupted sets it, so a loop that ends any other way is
    // logged as a failure.
    QString result_ = QStringLiteral("failed");
};

} // namespace

platform::InstanceGuard::Attempt acquire_installer_guard(
    [[maybe_unused]] const Configuration &configuration)
{
#if defined(Q_OS_WIN)
    return platform::InstanceGuard::acquire("Global\\Quorvantis.Pictoriva.Installer");
#else
    // The runtime directory is the user's own and emptied at log-out; without one, the user's
    // temp directory of the product.
    QString directory = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An empty or relative runtime directory is not used; the fallback directory is created so the
    // lock file can be placed in it.
    if (directory.isEmpty() || !QDir::isAbsolutePath(directory)) {
        directory = configuration.paths.user_temp_dir;
        QDir().mkpath(directory);
    }
    return platform::InstanceGuard::acquire(
        QDir(directory)
            .filePath(QStringLiteral("Quorvantis.Pictoriva.installer.lock"))
            .toStdString());
#endif
}

// Returns true with no log for a windowed run without /log; a log that cannot be opened is
// reported on standard error and gives false. The path is printed only when the program chose it,
// since a /log path is already known to whoever gave it.
bool open_run_log(const Configuration &configuration, const CommandLine &command_line,
                  const QStringList &arguments)
{
    QString path;
    if (command_line.log_path) {
        path = *command_line.log_path;
    } else if (command_line.quiet) {
        path = default_log_path(configuration);
        QDir().mkpath(QFileInfo(path).absolutePath());
    } else {
        return true;
    }
    QString error;
    if (!run_log::open(path, &error)) {
        std::cerr << "Error: cannot write the log file " << path.toStdString() << ": "
                  << error.toStdString() << std::endl;
        return false;
    }
    if (!command_line.log_path)
        std::cout << "Log: " << QDir::toNativeSeparators(path).toStdString() << std::endl;
    run_log::write(VeskText::APP_NAME + QStringLiteral(" installer ") + VeskText::INSTALLER_VERSION
                   + QStringLiteral(" (") + os_name(configuration.os) + u')');
    // The arguments pass through arguments_for_log so a proxy password never reaches the file.
    run_log::write(QStringLiteral("Command line: ") + arguments_for_log(arguments).join(u' '));
    run_log::write(installed_product_line(configuration));
    return true;
}

// Does nothing when no log is open, so it can be called after runs that never opened one.
void close_run_log(const Configuration &configuration, const QString &result, int status)
{
    if (!run_log::is_open())
        return;
    run_log::write(installed_product_line(configuration));
    run_log::write(QStringLiteral("Result: ") + result + QStringLiteral(", exit code ")
                   + QString::number(status));
    run_log::close();
}

// not_installed, and any value outside the listed states, falls through to 1603.
int health_exit_status(InstallationHealth::State state)
{
    switch (state) {
    case InstallationHealth::State::whole_and_current:
        return exit_code::success;
    case InstallationHealth::State::damaged:
        return exit_code::installation_damaged;
    case InstallationHealth::State::update_offered:
        return exit_code::update_offered;
    case InstallationHealth::State::server_unreachable:
        return exit_code::server_unreachable;
    case InstallationHealth::State::not_installed:
        break;
    }
    return exit_code::fatal_error;
}

// Uses QCoreApplication, so no widget or display server is involved. A check runs synchronously on
// an Updater with no reporter and never enters the event loop; the flows run in QuietRun's event
// loop.
int run_quiet(int &argc, char **argv, std::shared_ptr<const Configuration> configuration,
              const CommandLine &command_line)
{
    QCoreApplication app(argc, argv);
    if (command_line.check) {
        run_log::write(LogLevel::info, QStringLiteral("Quiet check"));
        const Configuration &settings = *configuration;
        Updater updater(std::move(configuration), nullptr);
        const InstallationHealth health = check_installation(updater);
        const int status = health_exit_status(health.state);
        close_run_log(settings, health.summary, status);
        return status;
    }
    run_log::write(LogLevel::info, QStringLiteral("Quiet ") + engine_flow_name(command_line.flow));
    // settings stays valid after the move because QuietRun keeps the shared pointer in
    // configuration_ until run is destroyed at return.
    const Configuration &settings = *configuration;
    QuietRun run(std::move(configuration), command_line);
    const int status = run.run();
    close_run_log(settings, run.result(), status);
    return status;
}

} // namespace vesk
