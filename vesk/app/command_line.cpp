// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/app/command_line.h"

#include "vesk/config/target_os.h"

namespace vesk {

namespace {

// Switches are matched as Windows programs match them, without regard to case; the flow words
// keep the window's rule (exact).
bool is_switch(const QString &argument, QLatin1String name)
{
    return argument.compare(name, Qt::CaseInsensitive) == 0;
}

std::optional<EngineFlow> flow_word(const QString &argument)
{
    if (argument == QLatin1String("install"))
        return EngineFlow::install;
    if (argument == QLatin1String("update"))
        return EngineFlow::update;
    if (argument == QLatin1String("uninstall"))
        return EngineFlow::uninstall;
    return std::nullopt;
}

} // namespace

CommandLine parse_command_line(const QStringList &arguments)
{
    CommandLine result;
    QStringList flows;
    QString quiet_error; // the first fault; it only counts in a quiet run
    const auto fault = [&quiet_error](const QString &text) {
        if (quiet_error.isEmpty())
            quiet_error = text;
    };
    // A value switch takes the next argument whatever it looks like: a log path may start with
    // "/" on POSIX.
    const auto take_value
        = [&](qsizetype &index, const QString &name, std::optional<QString> &value) {
              if (index + 1 >= arguments.size() || arguments[index + 1].isEmpty()) {
                  fault(name + QStringLiteral(" needs a value."));
                  return;
              }
              if (value)
                  fault(name + QStringLiteral(" is given twice."));
              value = arguments[++index];
          };

    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments[index];
        if (is_switch(argument, QLatin1String("/quiet"))) {
            result.quiet = true;
        } else if (is_switch(argument, QLatin1String("/log"))) {
            take_value(index, QStringLiteral("/log"), result.log_path);
        } else if (is_switch(argument, QLatin1String("/dir"))) {
            take_value(index, QStringLiteral("/dir"), result.install_directory);
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("/?")
                   || is_switch(argument, QLatin1String("/help"))) {
            result.help = true;
        } else if (flow_word(argument)) {
            flows.append(argument);
        } else if (argument.startsWith(u'/')) {
            fault(QStringLiteral("Unknown switch ") + argument + u'.');
        } else {
            // A mistyped flow word ("upgrade", "instal") must not fall back to what /quiet alone
            // does, which is to uninstall.
            fault(QStringLiteral("Unknown word ") + argument + u'.');
        }
    }

    if (!result.quiet) {
        // The window ignores what it does not know; a /dir has no meaning there.
        result.install_directory.reset();
        return result;
    }
    if (flows.size() > 1)
        fault(QStringLiteral("More than one of install, update and uninstall: ") + flows.join(u' ')
              + u'.');
    if (!flows.isEmpty())
        result.flow = *flow_word(flows.first());
    if (result.install_directory) {
        if (result.flow != EngineFlow::install)
            fault(QStringLiteral("/dir applies only to a quiet install."));
        else if (!is_fully_qualified_path(host_os(), *result.install_directory))
            fault(QStringLiteral("/dir needs an absolute path: ") + *result.install_directory
                  + u'.');
    }
    result.error = quiet_error;
    return result;
}

QString command_line_help()
{
    return QStringLiteral(
        "Usage: installer [update | uninstall] [/log <file>]\n"
        "       installer /quiet [install [/dir <path>] | update | uninstall] [/log <file>]\n"
        "\n"
        "Without /quiet the installer window opens: on the update page with \"update\", on the\n"
        "uninstall page with \"uninstall\", else on the home page.\n"
        "\n"
        "/quiet          run without any window; alone it uninstalls. A quiet install accepts\n"
        "                the licence agreement. Any word or switch not listed here makes a\n"
        "                quiet command line invalid, and nothing runs.\n"
        "/dir <path>     where a quiet install puts the product (an absolute path)\n"
        "/log <file>     write the run's log there; a quiet run without it logs to a file in\n"
        "                the user temp directory and prints its path\n"
        "\n"
        "Exit status: 0 success (also when already up-to-date), 1602 cancelled, 1603 failed,\n"
        "1618 another installation is in progress, 1639 invalid command line.\n");
}

} // namespace vesk
