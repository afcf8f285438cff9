// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/app/command_line.h"

#include "vesk/config/target_os.h"
#include "vesk/platform/proxy_rules.h"

#include <QRegularExpression>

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

// A proxy as libcurl takes it: "host:port" or "<scheme>://[user:password@]host[:port]" for an
// HTTP(S) or SOCKS proxy. Anything else is most likely the next switch or a mistyped word.
bool is_proxy_address(const QString &text)
{
    static const QRegularExpression address(
        QStringLiteral("^((https?|socks4a?|socks5h?)://([^/"
                       "@\\s]+@)?)?(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9._-]+)(:[0-9]{1,5})?/?$"),
        QRegularExpression::CaseInsensitiveOption);
    return address.match(text).hasMatch();
}

// What the arguments have said so far; the quiet run's rules are checked once all are read.
struct Reading
{
    explicit Reading(CommandLine &command_line) : result(command_line) { }

    CommandLine &result;
    QStringList flows;
    std::optional<QString> proxy;
    bool no_proxy = false;
    QString quiet_error; // the first fault; it only counts in a quiet run

    void fault(const QString &text)
    {
        if (quiet_error.isEmpty())
            quiet_error = text;
    }
};

// A value switch takes the next argument whatever it looks like: a log path may start with "/"
// on POSIX.
void read_value(const QStringList &arguments, qsizetype &index, const QString &name,
                std::optional<QString> &value, Reading &reading)
{
    if (index + 1 >= arguments.size() || arguments[index + 1].isEmpty()) {
        reading.fault(name + QStringLiteral(" needs a value."));
        return;
    }
    if (value)
        reading.fault(name + QStringLiteral(" is given twice."));
    value = arguments[++index];
}

void read_proxy(const QStringList &arguments, qsizetype &index, Reading &reading)
{
    read_value(arguments, index, QStringLiteral("/proxy"), reading.proxy, reading);
    if (reading.proxy && !is_proxy_address(*reading.proxy)) {
        reading.fault(
            QStringLiteral("/proxy needs a proxy such as http://proxy.example.com:8080, not ")
            + QString::fromStdString(
                platform::proxy_rules::without_password(reading.proxy->toStdString()))
            + u'.');
        reading.proxy.reset(); // the window goes on with the user's own settings
    }
}

// One argument, with the value that follows it when it is a value switch.
void read_argument(const QStringList &arguments, qsizetype &index, Reading &reading)
{
    const QString &argument = arguments[index];
    if (is_switch(argument, QLatin1String("/quiet"))) {
        reading.result.quiet = true;
    } else if (is_switch(argument, QLatin1String("/proxy"))) {
        read_proxy(arguments, index, reading);
    } else if (is_switch(argument, QLatin1String("/noproxy"))) {
        if (reading.no_proxy)
            reading.fault(QStringLiteral("/noproxy is given twice."));
        reading.no_proxy = true;
    } else if (is_switch(argument, QLatin1String("/log"))) {
        read_value(arguments, index, QStringLiteral("/log"), reading.result.log_path, reading);
    } else if (is_switch(argument, QLatin1String("/dir"))) {
        read_value(arguments, index, QStringLiteral("/dir"), reading.result.install_directory,
                   reading);
    } else if (argument == QLatin1String("--help") || argument == QLatin1String("/?")
               || is_switch(argument, QLatin1String("/help"))) {
        reading.result.help = true;
    } else if (flow_word(argument) || argument == QLatin1String("check")) {
        reading.flows.append(argument);
    } else if (argument.startsWith(u'/')) {
        reading.fault(QStringLiteral("Unknown switch ") + argument + u'.');
    } else {
        // A mistyped flow word ("upgrade", "instal") must not fall back to what /quiet alone
        // does, which is to uninstall.
        reading.fault(QStringLiteral("Unknown word ") + argument + u'.');
    }
}

void choose_proxy(Reading &reading)
{
    if (reading.proxy && reading.no_proxy)
        reading.fault(QStringLiteral("/proxy and /noproxy exclude each other."));
    // The window takes /noproxy when it meets both.
    if (reading.no_proxy)
        reading.result.proxy = ProxySetting::no_proxy();
    else if (reading.proxy)
        reading.result.proxy = ProxySetting::given_proxy(*reading.proxy);
}

// The flow of a quiet run, and the install folder that only a quiet install takes.
void choose_quiet_flow(Reading &reading)
{
    CommandLine &result = reading.result;
    if (reading.flows.size() > 1)
        reading.fault(QStringLiteral("More than one of install, update, uninstall and check: ")
                      + reading.flows.join(u' ') + u'.');
    if (!reading.flows.isEmpty()) {
        if (const std::optional<EngineFlow> flow = flow_word(reading.flows.first()))
            result.flow = *flow;
        else
            result.check = true;
    }
    if (result.install_directory) {
        if (result.flow != EngineFlow::install || result.check)
            reading.fault(QStringLiteral("/dir applies only to a quiet install."));
        else if (!is_fully_qualified_path(host_os(), *result.install_directory))
            reading.fault(QStringLiteral("/dir needs an absolute path: ")
                          + *result.install_directory + u'.');
    }
}

} // namespace

CommandLine parse_command_line(const QStringList &arguments)
{
    CommandLine result;
    Reading reading(result);
    for (qsizetype index = 0; index < arguments.size(); ++index)
        read_argument(arguments, index, reading);
    choose_proxy(reading);
    if (!result.quiet) {
        // The window ignores what it does not know; a /dir has no meaning there.
        result.install_directory.reset();
        return result;
    }
    choose_quiet_flow(reading);
    result.error = reading.quiet_error;
    return result;
}

QString command_line_help()
{
    return QStringLiteral(
        "Usage: installer [update | uninstall] [/log <file>] [/proxy <proxy> | /noproxy]\n"
        "       installer /quiet [install [/dir <path>] | update | uninstall | check]\n"
        "                 [/log <file>]"
        " [/proxy <proxy> | /noproxy]\n"
        "\n"
        "Without /quiet the installer window opens: on the update page with \"update\", on the\n"
        "uninstall page with \"uninstall\", else on the home page.\n"
        "\n"
        "/quiet          run without any window; alone it uninstalls. A quiet install accepts\n"
        "                the licence agreement. Any word or switch not listed here makes a\n"
        "                quiet command line invalid, and nothing runs.\n"
        "check           (with /quiet) change nothing; say whether the installation is whole\n"
        "                and current: 0 yes, 10 installed files damaged, 11 an update is\n"
        "                offered, 12 the server cannot be reached, 1603 not installed\n"
        "/dir <path>     where a quiet install puts the product (an absolute path)\n"
        "/log <file>     write the run's log there; a quiet run without it logs to a file in\n"
        "                the user temp directory and prints its path\n"
        "/proxy <proxy>  go through this proxy (http://host:port, with user:password@ if it\n"
        "                asks for credentials) instead of the user's proxy settings (Windows:\n"
        "                Internet Options; elsewhere https_proxy, all_proxy and no_proxy)\n"
        "/noproxy        connect directly, whatever the proxy settings say\n"
        "\n"
        "Exit status: 0 success (also when already up-to-date), 1602 cancelled, 1603 failed,\n"
        "1618 another installation is in progress, 1639 invalid command line.\n");
}

QStringList arguments_for_log(const QStringList &arguments)
{
    QStringList shown = arguments;
    for (qsizetype index = 0; index + 1 < shown.size(); ++index) {
        if (is_switch(shown[index], QLatin1String("/proxy"))) {
            ++index;
            shown[index] = QString::fromStdString(
                platform::proxy_rules::without_password(shown[index].toStdString()));
        }
    }
    return shown;
}

} // namespace vesk
