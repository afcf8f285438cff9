// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/app/application.h"
#include "vesk/app/command_line.h"
#include "vesk/app/help_window.h"
#include "vesk/config/config.h"
#include "vesk/ui/window/main_window.h"

#include <QApplication>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

using namespace vesk;

namespace {

// Builds start-up inputs that read no environment variable, use the system temp directory as home
// and a local base URL, so only vesk_home and the OS name change between tests.
ConfigurationInputs inputs_with_home(const QString &vesk_home, const QString &os = "Linux")
{
    ConfigurationInputs inputs;
    inputs.os_name = os;
    inputs.environment = [](const QString &) {
        return std::nullopt;
    };
    inputs.home_directory = QDir::tempPath();
    inputs.vesk_home = vesk_home;
    inputs.build.base_url = "https://localhost:9";
    return inputs;
}

class CapturedErrors
{
public:
    // buffer_ is declared before previous_, so it is built before its rdbuf is handed to
    // std::cerr; the destructor body puts the old buffer back before buffer_ is destroyed.
    CapturedErrors() : previous_(std::cerr.rdbuf(buffer_.rdbuf())) { }
    ~CapturedErrors() { std::cerr.rdbuf(previous_); }
    std::string text() const { return buffer_.str(); }

private:
    std::ostringstream buffer_;
    std::streambuf *previous_;
};

// Kept at namespace scope so they outlive every application made from them; argv ends in nullptr
// as a real argument list does.
int argc = 1;
char program_name[] = "tst_application";
char *argv[] = {program_name, nullptr};

TEST(Application, FontIconAndHiddenWindow)
{
    VeskApplication app(argc, argv, load_configuration(inputs_with_home(PICTORIVA_SOURCE_VESK)));
    EXPECT_EQ(QApplication::font().family(), "Open Sans");
    EXPECT_EQ(QApplication::font().pointSize(), 11);
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    ASSERT_NE(app.main_window, nullptr);
    EXPECT_FALSE(app.main_window->isVisible());
    EXPECT_EQ(app.main_window->application(), &app);

    // The family changes while the point size stays at 11.
    app.set_custom_font("Helvetica");
    EXPECT_EQ(QApplication::font().family(), "Helvetica");
    EXPECT_EQ(QApplication::font().pointSize(), 11);
}

TEST(Application, StartUpFailuresEndWithStatusOneAndAReason)
{
    QTemporaryDir empty;
    struct Row
    {
        const char *name;
        ConfigurationInputs inputs;
        const char *reason;
    };
    // An empty temporary directory has no font file to load, and "Haiku" is an OS name the
    // configuration does not accept; each must end the run with status 1.
    const Row rows[] = {
        {"font missing", inputs_with_home(empty.filePath("vesk")), "open_sans.ttf"},
        {"unsupported OS", inputs_with_home(PICTORIVA_SOURCE_VESK, "Haiku"), "Haiku"},
    };
    for (const Row &row : rows) {
        // Made inside the loop, so each row's text holds only what that row wrote to std::cerr.
        CapturedErrors errors;
        EXPECT_EQ(run(argc, argv, row.inputs), 1) << row.name;
        EXPECT_NE(errors.text().find(row.reason), std::string::npos)
            << row.name << ": " << errors.text();
    }
}

// What the window that a run opened showed, read once it is up; the run's application made it.
struct SeenWindow
{
    QString title;
    QString text;
    bool fixed_pitch = false;
    bool inside_screen = false;
};
// Shared between the test and the timer below: the test raises the flag around a run, and the
// timer fills seen_window.
bool close_next_window = false;
std::optional<SeenWindow> seen_window;

// Called by every application object as it is made: while a test waits for a window, the first
// modal window of that application is read and closed, as a person would close it.
void read_and_close_the_modal_window()
{
    if (!close_next_window)
        return;
    // The modal window blocks inside run's own event loop, so a timer parented to that application
    // polls every 50 ms and dies with it.
    auto *poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || !window->isVisible())
            return;
        SeenWindow seen;
        seen.title = window->windowTitle();
        if (const auto *text = window->findChild<QPlainTextEdit *>()) {
            seen.text = text->toPlainText();
            seen.fixed_pitch = QFontInfo(text->font()).fixedPitch();
        }
        // The frame geometry includes the window's decorations, so the whole window must fit in
        // the screen's available area.
        seen.inside_screen
            = window->screen()->availableGeometry().contains(window->frameGeometry());
        seen_window = seen;
        // Stopped before closing, so only the first modal window is read.
        poll->stop();
        window->close();
    });
    poll->start(50);
}

// Started from Explorer or a shortcut the installer has no console: /? and --help also show the
// switches in a window, which a quiet run never opens.
TEST(Application, HelpOpensAWindowUnlessQuiet)
{
    load_configuration(inputs_with_home(PICTORIVA_SOURCE_VESK));
    // Runs each time an application object is constructed, which reaches the application that run
    // makes itself; it does nothing while close_next_window is false.
    qAddPreRoutine(read_and_close_the_modal_window);
    const struct
    {
        std::vector<std::string> arguments;
        // "/quiet" before "/?" still prints the help but must open no window.
        bool window;
    } rows[] = {{{"--help"}, true}, {{"/?"}, true}, {{"/quiet", "/?"}, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.arguments.front() + " " + row.arguments.back());
        std::vector<std::string> words {"installer"};
        words.insert(words.end(), row.arguments.begin(), row.arguments.end());
        std::vector<char *> pointers;
        for (std::string &word : words)
            pointers.push_back(word.data());
        // Counted before the terminating nullptr is added, as argc excludes it.
        int count = int(pointers.size());
        pointers.push_back(nullptr);
        std::ostringstream printed;
        // Help goes to standard output in every row; the old buffer is put back right after run.
        std::streambuf *const previous = std::cout.rdbuf(printed.rdbuf());
        close_next_window = true;
        seen_window.reset();
        const int status = run(count, pointers.data());
        // Cleared at once so applications made by later rows or tests are not closed.
        close_next_window = false;
        std::cout.rdbuf(previous);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(printed.str(), command_line_help().toStdString());
        // ASSERT ends the row before seen_window is dereferenced when no window was seen.
        ASSERT_EQ(seen_window.has_value(), row.window);
        if (!row.window)
            continue;
        EXPECT_EQ(seen_window->title, "Pictoriva - Command line");
        EXPECT_EQ(seen_window->text, command_line_help());
        EXPECT_TRUE(seen_window->fixed_pitch);
        EXPECT_TRUE(seen_window->inside_screen);
    }
}

// The whole text in sight on a screen with room for it; on a small screen, within the screen.
TEST(Application, HelpWindowFitsItsText)
{
    int count = 1;
    QApplication app(count, argv);
    const auto window = make_help_window(command_line_help());
    auto *text = window->findChild<QPlainTextEdit *>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    window->show();
    // Lets the window lay out before scroll ranges are read: a maximum of 0 means the text fits
    // without scrolling.
    QCoreApplication::processEvents();
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
    const QSize room = window->screen()->availableGeometry().size();
    EXPECT_LE(window->width(), room.width());
    EXPECT_LE(window->height(), room.height());
}

} // namespace

// Only sets up GoogleTest; each test makes its own application.
int main(int main_argc, char **main_argv)
{
    testing::InitGoogleTest(&main_argc, main_argv);
    return RUN_ALL_TESTS();
}
