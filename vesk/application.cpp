// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary

#include "vesk/application.h"

#include "vesk/config/config.h"
#include "vesk/mainwindow.h"
#include "vesk/utilities/app_ops.h"

#include <QFont>
#include <QFontDatabase>
#include <QIcon>

#include <iostream>
#include <stdexcept>

#ifdef PICTORIVA_TEST_HOOKS
#include <QProcess>
#include <QTimer>
#endif

namespace vesk {

namespace {

// Picks the icon format each platform reads natively, by the configured OS name rather than the
// build platform: ICO for Windows, ICNS for Darwin, PNG for anything else.
QString window_icon_path()
{
    const QString os = configured_os_name();
    if (os == QLatin1String("Windows"))
        return VeskIcons::PICTORIVA_ICO;
    if (os == QLatin1String("Darwin"))
        return VeskIcons::PICTORIVA_ICNS;
    return VeskIcons::PICTORIVA_PNG;
}

#ifdef PICTORIVA_TEST_HOOKS
// Only in the test build of the application library: lets the start-up test end the event loop
// with a chosen status after running a command, as a page would.
void install_test_hooks(VeskApplication &app)
{
    // Does nothing unless PICTORIVA_TEST_EXIT_STATUS parses as an integer. The zero-delay timer
    // fires only once exec has started, after the window is shown; PICTORIVA_TEST_RUN, when set,
    // runs through /bin/sh to completion before the loop exits with that status.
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

// The icon and the application font are set before MainWindow is built; a font that cannot be
// registered throws out of the constructor.
VeskApplication::VeskApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setWindowIcon(QIcon(window_icon_path()));
    set_custom_font(QStringLiteral("custom"));
    main_window = std::make_unique<MainWindow>(this);
}

VeskApplication::~VeskApplication() = default;

void VeskApplication::set_custom_font(const QString &font_name)
{
    // Any name other than "custom" is used as a system family; "custom" registers the bundled font
    // file and uses its first family, throwing when the file yields none.
    if (font_name != QLatin1String("custom")) {
        setFont(QFont(font_name, VeskFont::LABEL_SIZE_0));
        return;
    }
    const int id = QFontDatabase::addApplicationFont(VeskFont::CUSTOM_FONT);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw std::runtime_error("The application font could not be registered: "
                                 + VeskFont::CUSTOM_FONT.toStdString());
    setFont(QFont(families.first(), VeskFont::LABEL_SIZE_0));
}

int VeskApplication::run()
{
    main_window->show();
#ifdef PICTORIVA_TEST_HOOKS
    install_test_hooks(*this);
#endif
    return exec();
}

int run(int &argc, char **argv, const ConfigurationInputs &inputs)
{
    // Configuration is loaded and high-DPI scaling enabled before the QApplication exists, since
    // Qt reads such attributes when the application is constructed. Any std::exception, a font
    // registration failure included, ends with a message on standard error and status 1.
    try {
        load_configuration(inputs);
        VeskApplicationBevaviours::enable_high_dpi_scaling();
        VeskApplication app(argc, argv);
        return app.run();
    } catch (const std::exception &error) {
        std::cerr << "Error: " << error.what() << std::endl;
        return 1;
    }
}

int run(int &argc, char **argv)
{
    return run(argc, argv, ConfigurationInputs::from_host());
}

} // namespace vesk
