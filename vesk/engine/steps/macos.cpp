// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/steps/macos.h"

#include "vesk/engine/steps/folders.h"

#include <nlohmann/json.hpp>

namespace vesk::steps {

namespace {

QString json_string_literal(const QString &text)
{
    // nlohmann's dump writes the text as a double-quoted literal with quotes, backslashes and
    // control characters escaped. The script and the prompt are embedded in the AppleScript
    // command in that form.
    return QString::fromStdString(nlohmann::json(text.toStdString()).dump());
}

} // namespace

QString shell_word(const QString &text)
{
    // Single quotes, each ' written as '\'': quotes, $( ), backticks and new lines stay text.
    QString quoted = text;
    quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    // Example: it's becomes 'it'\''s', which the shell reads back as it's.
    return QStringLiteral("'") + quoted + QStringLiteral("'");
}

Outcome<> run_elevated_script(const RunContext &run,
                              const std::function<QStringList()> &build_commands,
                              const ElevatedScriptTexts &texts)
{
    // This check runs before build_commands, so no lines are built for a folder that is not a
    // bundle. The violated rule is the message unless the flow gives its own.
    if (!run.layout.executable_dir.endsWith(QLatin1String(".app"))) {
        const QString violation = QStringLiteral("App executable directory must end with .app");
        run.error("Path validation failed: " + violation);
        return Failure {
            {}, texts.invalid_path_message.isEmpty() ? violation : texts.invalid_path_message};
    }
    const QStringList commands = build_commands();
    // An empty script ends here only when the flow supplies a line for it. Otherwise osascript
    // still runs and the system still asks for the password.
    if (commands.isEmpty() && !texts.nothing_to_do_line.isEmpty()) {
        run.info(texts.nothing_to_do_line);
        return done();
    }
    const QString script = commands.join(QLatin1Char('\n'));
    const QString command = "do shell script " + json_string_literal(script)
        + " with administrator privileges with prompt " + json_string_literal(texts.prompt);
    run.info(texts.requesting_line);
    const platform::ProcessResult result
        = run.platform.run_process("osascript", {"-e", command.toStdString()});
    if (!result.started) {
        const QString error = QString::fromStdString(result.error);
        run.error(texts.error_prefix + error);
        return Failure {{}, error};
    }
    if (result.exit_code == 0) {
        run.info(texts.success_line);
        return done();
    }
    // osascript's standard error carries the reason. When it is empty, a fixed text is used, so
    // the message is never blank.
    QString error = QString::fromStdString(result.standard_error).trimmed();
    if (error.isEmpty())
        error = QStringLiteral("Unknown error");
    run.error(texts.failed_prefix + error);
    // The password dialog dismissed: "User canceled." with error number -128.
    if (error.contains(QLatin1String("user canceled"), Qt::CaseInsensitive)
        || error.contains(QLatin1String("-128")))
        return Failure {{}, texts.cancelled_message};
    return Failure {{}, texts.failure_prefix + error};
}

void remove_installer_copy(const RunContext &run)
{
    // The binaries folder is the user's own: no privileges needed.
    const QString installer_path = run.layout.installer_path;
    // The copy is a bundle, which is a folder, hence rm -rf. Its result is not checked. The new
    // copy is extracted afterwards.
    if (path_exists(installer_path))
        run.platform.run_process("rm", {"-rf", installer_path.toStdString()});
}

void make_installer_copy_runnable(const RunContext &run)
{
    // The text before the first dot names the program inside the bundle's Contents/MacOS:
    // setup.app gives setup, and a.b.app gives a. The chmod result is not checked.
    const QString program
        = run.configuration.paths.installer_filename.section(QLatin1Char('.'), 0, 0);
    run.platform.run_process(
        "chmod", {"+x", (run.layout.installer_path + "/Contents/MacOS/" + program).toStdString()});
}

} // namespace vesk::steps
