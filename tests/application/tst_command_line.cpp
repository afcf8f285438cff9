// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/app/command_line.h"

#include <gtest/gtest.h>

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

TEST(CommandLine, HelpIsRecognisedInEveryMode)
{
    for (const QStringList &arguments :
         {QStringList {"--help"}, QStringList {"/?"}, QStringList {"/quiet", "/HELP"}})
        EXPECT_TRUE(parse_command_line(arguments).help) << arguments.join(' ').toStdString();
    EXPECT_TRUE(command_line_help().contains("1639"));
}

} // namespace
