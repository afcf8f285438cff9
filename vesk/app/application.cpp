// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary

#include "vesk/app/application.h"

#include "vesk/app/application_behaviours.h"
#include "vesk/app/command_line.h"
#include "vesk/app/help_window.h"
#include "vesk/app/quiet_run.h"
#include "vesk/config/config.h"
#include "vesk/support/run_log.h"
#include "vesk/ui/window/main_window.h"
#include "vesk/ui/window/translations.h"

#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>

#include <iostream>
#include <optional>
#include <stdexcept>

#ifdef PICTORIVA_TEST_HOOKS
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <chrono>
#endif

namespace vesk {

namespace {

#ifdef PICTORIVA_TEST_HOOKS
// Ends the event loop at the first expose of a window, after writing the steady clock's reading
// then (nanoseconds; the system-wide monotonic clock on Linux) to a file: the start-up benchmark
// times the way from a process start to a window the user can see.
class FirstExposeReporter : public QObject
{
public:
    FirstExposeReporter(VeskApplication &app, QString report_file)
        : QObject(&app), file(std::move(report_file))
    {
        app.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!reported && event->type() == QEvent::Expose && watched->isWindowType()
            && static_cast<QWindow *>(watched)->isExposed()) {
            reported = true;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            QFile out(file);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(QByteArray::number(static_cast<qint64>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())));
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    QString file;
    bool reported = false;
};

// Only in the test build of the application library: lets the start-up test end the event loop
// with a chosen status after running a command, as a page would, and the start-up benchmark
// see the first expose. Set up before the window is shown.
void install_test_hooks(VeskApplication &app)
{
    const QString exposed_file = qEnvironmentVariable("PICTORIVA_TEST_EXPOSED_FILE");
    if (!exposed_file.isEmpty())
        new FirstExposeReporter(app, exposed_file);

    bool has_status = false;
    const int status = qEnvironmentVariableIntValue("PICTORIVA_TEST_EXIT_STATUS", &has_status);
    if (!has_status)
        return;
    QTimer::singleShot(0, &app, [&app, status] {
        const QString command = qEnvironmentVariable("PICTORIVA_TEST_RUN");
        if (!command.isEmpty())
            QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        app.exit(status);
    });
}
#endif

} // namespace

VeskApplication::VeskApplication(int &argc, char **argv,
                                 std::shared_ptr<const Configuration> configuration)
    : QApplication(argc, argv), font_file_(configuration->font_file)
{
    setWindowIcon(QIcon(configuration->window_icon()));
    // Before any widget exists: every text is translated as it is made.
    install_translations(*this);
    set_custom_font(QStringLiteral("custom"));
    main_window = std::make_unique<MainWindow>(this, std::move(configuration));
}

VeskApplication::~VeskApplication() = default;

void VeskApplication::set_custom_font(const QString &font_name)
{
    if (font_name != QLatin1String("custom")) {
        setFont(QFont(font_name, VeskFont::LABEL_SIZE_0));
        return;
    }
    const int id = QFontDatabase::addApplicationFont(font_file_);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw std::runtime_error("The application font could not be registered: "
                                 + font_file_.toStdString());
    setFont(QFont(families.first(), VeskFont::LABEL_SIZE_0));
}

int VeskApplication::run()
{
#ifdef PICTORIVA_TEST_HOOKS
    install_test_hooks(*this);
#endif
    main_window->show();
    return exec();
}

namespace {

QStringList arguments_after_program(int argc, char **argv)
{
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromUtf8(argv[index]));
    return arguments;
}

// The guard of this run, or nothing when another installer holds it. A guard that cannot be
// taken at all (no place for its file) does not stop the run: it is said and the run goes on.
std::optional<platform::InstanceGuard::Attempt> take_installer_guard(
    const Configuration &configuration)
{
    platform::InstanceGuard::Attempt guard = acquire_installer_guard(configuration);
    if (guard.state == platform::InstanceGuard::State::busy) {
        run_log::write(LogLevel::error, ANOTHER_INSTALLATION_MESSAGE);
        std::cerr << ANOTHER_INSTALLATION_MESSAGE.toStdString() << std::endl;
        return std::nullopt;
    }
    if (guard.state == platform::InstanceGuard::State::failed) {
        const QString line = log_line(LogLevel::warning,
                                      QStringLiteral("Other installers cannot be excluded: ")
                                          + QString::fromStdString(guard.error));
        run_log::write(line);
        std::cerr << line.toStdString() << std::endl;
    }
    return guard;
}

void show_help_window(int &argc, char **argv, const Configuration &configuration)
{
    VeskApplicationBehaviours::enable_high_dpi_scaling();
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(configuration.window_icon()));
    make_help_window(command_line_help())->exec();
}

int run_window(int &argc, char **argv, const std::shared_ptr<const Configuration> &configuration)
{
    VeskApplicationBehaviours::enable_high_dpi_scaling();
    const auto guard = take_installer_guard(*configuration);
    if (!guard) {
        QApplication app(argc, argv);
        app.setWindowIcon(QIcon(configuration->window_icon()));
        QMessageBox box(QMessageBox::Warning, VeskText::APP_NAME, ANOTHER_INSTALLATION_MESSAGE,
                        QMessageBox::Ok);
        box.setInformativeText(
            QStringLiteral("Finish or close the installer that runs, then start this one again."));
        box.exec();
        return exit_code::another_installation_in_progress;
    }
    VeskApplication app(argc, argv, configuration);
    return app.run();
}

} // namespace

int run(int &argc, char **argv, const ConfigurationInputs &inputs)
{
    std::shared_ptr<const Configuration> configuration;
    try {
        const QStringList arguments = arguments_after_program(argc, argv);
        const CommandLine command_line = parse_command_line(arguments);
        ConfigurationInputs with_proxy = inputs;
        with_proxy.proxy = command_line.proxy;
        configuration = load_configuration(with_proxy);
        if (command_line.help) {
            std::cout << command_line_help().toStdString() << std::flush;
            // A program started from Explorer or a shortcut has no console to print to.
            if (!command_line.quiet && can_show_windows())
                show_help_window(argc, argv, *configuration);
            return exit_code::success;
        }
        if (!open_run_log(*configuration, command_line, arguments))
            return command_line.quiet ? exit_code::fatal_error : 1;
        if (!command_line.error.isEmpty()) {
            run_log::write(LogLevel::error,
                           QStringLiteral("Invalid command line: ") + command_line.error);
            std::cerr << "Error: invalid command line: " << command_line.error.toStdString()
                      << "\n\n"
                      << command_line_help().toStdString() << std::flush;
            close_run_log(*configuration, QStringLiteral("invalid command line"),
                          exit_code::invalid_command_line);
            return exit_code::invalid_command_line;
        }
        if (!command_line.quiet) {
            const int status = run_window(argc, argv, configuration);
            close_run_log(*configuration, QStringLiteral("window closed"), status);
            return status;
        }
        const auto guard = take_installer_guard(*configuration);
        if (!guard) {
            close_run_log(*configuration, QStringLiteral("not started"),
                          exit_code::another_installation_in_progress);
            return exit_code::another_installation_in_progress;
        }
        return run_quiet(argc, argv, configuration, command_line);
    } catch (const std::exception &error) {
        std::cerr << "Error: " << error.what() << std::endl;
        run_log::write(LogLevel::error, QString::fromUtf8(error.what()));
        // The log is opened only once the configuration is there.
        if (configuration)
            close_run_log(*configuration, QStringLiteral("failed"), 1);
        return 1;
    }
}

int run(int &argc, char **argv)
{
    return run(argc, argv, ConfigurationInputs::from_host());
}

} // namespace vesk
