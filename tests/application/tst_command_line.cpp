// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/app/command_line.h"

#include <gtest/gtest.h>

#include <set>

using namespace vesk;

namespace {

struct Case
{
    const char *name;
    QStringList arguments;
    bool quiet;
    EngineFlow flow;
    const char *directory; // nullptr: none
    const char *log; // nullptr: none
    const char *error_contains; // nullptr: runs
};

const Case cases[] = {
    // The window: only "update" and "uninstall" count, everything else is ignored.
    {"window", {}, false, EngineFlow::uninstall, nullptr, nullptr, nullptr},
    {"window_ignores_strays",
     {"/bogus", "install", "/dir"},
     false,
     EngineFlow::uninstall,
     nullptr,
     nullptr,
     nullptr},
    {"window_log",
     {"update", "/log", "/tmp/run.log"},
     false,
     EngineFlow::uninstall,
     nullptr,
     "/tmp/run.log",
     nullptr},
    // The uninstall entry's quiet command: "<installer>" /quiet.
    {"quiet_alone_uninstalls", {"/quiet"}, true, EngineFlow::uninstall, nullptr, nullptr, nullptr},
    {"switch_case", {"/QUIET", "install"}, true, EngineFlow::install, nullptr, nullptr, nullptr},
    {"quiet_install_dir",
     {"/quiet", "install", "/dir", "/opt/x y"},
     true,
     EngineFlow::install,
     "/opt/x y",
     nullptr,
     nullptr},
    {"flow_before_switch",
     {"update", "/quiet"},
     true,
     EngineFlow::update,
     nullptr,
     nullptr,
     nullptr},
    {"quiet_uninstall_log",
     {"/quiet", "uninstall", "/log", "/var/log/p.log"},
     true,
     EngineFlow::uninstall,
     nullptr,
     "/var/log/p.log",
     nullptr},
    // Malformed quiet command lines.
    {"unknown_switch",
     {"/quiet", "install", "/silent"},
     true,
     EngineFlow::install,
     nullptr,
     nullptr,
     "Unknown switch /silent"},
    {"two_flows",
     {"/quiet", "update", "uninstall"},
     true,
     EngineFlow::update,
     nullptr,
     nullptr,
     "More than one"},
    {"same_flow_twice",
     {"/quiet", "update", "update"},
     true,
     EngineFlow::update,
     nullptr,
     nullptr,
     "More than one"},
    {"dir_without_value",
     {"/quiet", "install", "/dir"},
     true,
     EngineFlow::install,
     nullptr,
     nullptr,
     "/dir needs a value"},
    {"log_without_value",
     {"/quiet", "/log"},
     true,
     EngineFlow::uninstall,
     nullptr,
     nullptr,
     "/log needs a value"},
    {"log_empty_value",
     {"/quiet", "/log", ""},
     true,
     EngineFlow::uninstall,
     nullptr,
     nullptr,
     "/log needs a value"},
    {"log_twice",
     {"/quiet", "/log", "/a", "/log", "/b"},
     true,
     EngineFlow::uninstall,
     nullptr,
     "/b",
     "given twice"},
    {"dir_for_update",
     {"/quiet", "update", "/dir", "/opt"},
     true,
     EngineFlow::update,
     "/opt",
     nullptr,
     "only to a quiet install"},
    {"dir_relative",
     {"/quiet", "install", "/dir", "opt/x"},
     true,
     EngineFlow::install,
     "opt/x",
     nullptr,
     "absolute path"},
    // A value switch takes the next argument, even one that looks like a switch or a flow word.
    {"log_named_like_flow",
     {"/quiet", "install", "/log", "update"},
     true,
     EngineFlow::install,
     nullptr,
     "update",
     nullptr},
};

class CommandLineCases : public testing::TestWithParam<Case>
{ };

TEST_P(CommandLineCases, ParsesAsTheRulesSay)
{
    const Case &expected = GetParam();
    const CommandLine parsed = parse_command_line(expected.arguments);
    EXPECT_EQ(parsed.quiet, expected.quiet);
    if (expected.quiet) {
        EXPECT_EQ(parsed.flow, expected.flow);
    }
    EXPECT_EQ(parsed.install_directory.value_or("<none>"),
              expected.directory ? QString(expected.directory) : QString("<none>"));
    EXPECT_EQ(parsed.log_path.value_or("<none>"),
              expected.log ? QString(expected.log) : QString("<none>"));
    if (expected.error_contains) {
        EXPECT_TRUE(parsed.error.contains(expected.error_contains)) << parsed.error.toStdString();
    } else {
        EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineCases, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &parameter) {
                             return std::string(parameter.param.name);
                         });

// "check" is a quiet word of its own: it runs no flow, takes no /dir and no flow word beside
// it, and means nothing to the window.
TEST(CommandLine, CheckIsAQuietWordThatRunsNoFlow)
{
    const struct
    {
        QStringList arguments;
        bool check;
        const char *error_contains; // nullptr: runs
    } rows[] = {
        {{"/quiet", "check"}, true, nullptr},
        {{"check", "/quiet", "/log", "/tmp/check.log"}, true, nullptr},
        {{"/quiet", "check", "update"},
         true,
         "More than one of install, update, uninstall and check"},
        {{"/quiet", "check", "/dir", "/opt"}, true, "only to a quiet install"},
        {{"/quiet", "Check"}, false, "Unknown word Check"},
        {{"/quiet", "checks"}, false, "Unknown word checks"},
        {{"check"}, false, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const CommandLine parsed = parse_command_line(row.arguments);
        EXPECT_EQ(parsed.check, row.check && parsed.quiet);
        if (row.error_contains)
            EXPECT_TRUE(parsed.error.contains(row.error_contains)) << parsed.error.toStdString();
        else
            EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    }
    // Distinct from every other status a run ends with, also in their eight-bit forms.
    const std::set<int> others {exit_code::success,
                                exit_code::cancelled & 0xff,
                                exit_code::fatal_error & 0xff,
                                exit_code::another_installation_in_progress & 0xff,
                                exit_code::invalid_command_line & 0xff,
                                1,
                                2};
    for (const int code : {exit_code::installation_damaged, exit_code::update_offered,
                           exit_code::server_unreachable})
        EXPECT_FALSE(others.count(code)) << code;
}

// A quiet run with a word it does not know must not run at all: /quiet alone uninstalls, so a
// mistyped flow word that was ignored would remove the product.
TEST(CommandLine, EveryUnknownWordMakesAQuietRunInvalid)
{
    const QStringList typed_for_a_flow[] = {
        {"/quiet", "upgrade"},
        {"/quiet", "instal"},
        {"/quiet", "repair"},
        {"/quiet", "Update"},
        {"/quiet", "UNINSTALL"},
        {"/quiet", "update", "now"},
        {"upgrade", "/quiet"},
        {"/quiet", "-quiet"},
        {"/quiet", "install", "C:\\Program Files\\Quorvantis"},
        {"/quiet", "/dir", "/opt/x", "install", "extra"},
    };
    for (const QStringList &arguments : typed_for_a_flow) {
        const CommandLine parsed = parse_command_line(arguments);
        EXPECT_TRUE(parsed.quiet);
        EXPECT_TRUE(parsed.error.contains("Unknown word"))
            << arguments.join(' ').toStdString() << ": " << parsed.error.toStdString();
    }
    // The window keeps ignoring them.
    EXPECT_TRUE(parse_command_line({"upgrade", "update"}).error.isEmpty());
}

// /proxy and /noproxy in both modes: the proxy every request goes through instead of the user's
// own settings. A quiet command line with a proxy that is none (a switch taken as its value, a
// word) or with both switches is invalid; the window then keeps the user's settings.
TEST(CommandLine, ProxySwitchesChooseTheProxy)
{
    using Mode = ProxySetting::Mode;
    struct Row
    {
        QStringList arguments;
        Mode mode;
        QString url;
        const char *error_contains; // nullptr: runs
    };
    const Row rows[] = {
        {{"/quiet", "install"}, Mode::system, {}, nullptr},
        {{"/quiet", "install", "/proxy", "http://proxy.corp:8080"},
         Mode::given,
         "http://proxy.corp:8080",
         nullptr},
        {{"/quiet", "/PROXY", "proxy.corp:3128", "update"},
         Mode::given,
         "proxy.corp:3128",
         nullptr},
        {{"/quiet", "/proxy", "http://user:p%40ss@[::1]:3128/", "uninstall"},
         Mode::given,
         "http://user:p%40ss@[::1]:3128/",
         nullptr},
        {{"/quiet", "/proxy", "SOCKS5h://10.0.0.1:1080"},
         Mode::given,
         "SOCKS5h://10.0.0.1:1080",
         nullptr},
        {{"/quiet", "install", "/noproxy"}, Mode::none, {}, nullptr},
        {{"/quiet", "install", "/proxy"}, Mode::system, {}, "/proxy needs a value."},
        {{"/quiet", "install", "/proxy", "/noproxy"},
         Mode::system,
         {},
         "/proxy needs a proxy such as http://proxy.example.com:8080, not /noproxy."},
        {{"/quiet", "/proxy", "ftp://proxy:21"}, Mode::system, {}, "/proxy needs a proxy"},
        {{"/quiet", "/proxy", "http://user:secret@proxy corp:1"},
         Mode::system,
         {},
         "not http://user:***@proxy corp:1."},
        {{"/quiet", "/proxy", "a:1", "/noproxy"},
         Mode::none,
         {},
         "/proxy and /noproxy exclude each other."},
        {{"/quiet", "/proxy", "a:1", "/proxy", "b:2"},
         Mode::given,
         "b:2",
         "/proxy is given twice."},
        {{"/quiet", "/noproxy", "/noproxy"}, Mode::none, {}, "/noproxy is given twice."},
        // The window honours them too, and ignores what it cannot use.
        {{"/proxy", "http://proxy.corp:8080", "update"},
         Mode::given,
         "http://proxy.corp:8080",
         nullptr},
        {{"/noproxy"}, Mode::none, {}, nullptr},
        {{"/proxy", "not a proxy"}, Mode::system, {}, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const CommandLine parsed = parse_command_line(row.arguments);
        EXPECT_EQ(parsed.proxy.mode, row.mode);
        EXPECT_EQ(parsed.proxy.url, row.url);
        if (row.error_contains)
            EXPECT_TRUE(parsed.error.contains(row.error_contains)) << parsed.error.toStdString();
        else
            EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
        EXPECT_EQ(parsed.error.contains("secret"), false);
    }
    // The log's copy of the command line hides a password.
    EXPECT_EQ(arguments_for_log({"/quiet", "/Proxy", "http://user:secret@proxy:8080", "/log", "x"}),
              (QStringList {"/quiet", "/Proxy", "http://user:***@proxy:8080", "/log", "x"}));
    EXPECT_TRUE(command_line_help().contains("/noproxy"));
}

TEST(CommandLine, HelpIsRecognisedInEveryMode)
{
    for (const QStringList &arguments :
         {QStringList {"--help"}, QStringList {"/?"}, QStringList {"/quiet", "/HELP"}})
        EXPECT_TRUE(parse_command_line(arguments).help) << arguments.join(' ').toStdString();
    EXPECT_TRUE(command_line_help().contains("1639"));
}

} // namespace
