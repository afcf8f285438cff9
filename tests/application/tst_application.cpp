// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/app/application.h"
#include "vesk/config/config.h"
#include "vesk/ui/window/main_window.h"

#include <QFontInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace vesk;

namespace {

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
    CapturedErrors() : previous_(std::cerr.rdbuf(buffer_.rdbuf())) { }
    ~CapturedErrors() { std::cerr.rdbuf(previous_); }
    std::string text() const { return buffer_.str(); }

private:
    std::ostringstream buffer_;
    std::streambuf *previous_;
};

int argc = 1;
char program_name[] = "tst_application";
char *argv[] = {program_name, nullptr};

TEST(Application, FontIconAndHiddenWindow)
{
    load_configuration(inputs_with_home(PICTORIVA_SOURCE_VESK));
    VeskApplication app(argc, argv);
    EXPECT_EQ(QApplication::font().family(), "Open Sans");
    EXPECT_EQ(QApplication::font().pointSize(), 11);
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    ASSERT_NE(app.main_window, nullptr);
    EXPECT_FALSE(app.main_window->isVisible());
    EXPECT_EQ(app.main_window->application(), &app);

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
    const Row rows[] = {
        {"font missing", inputs_with_home(empty.filePath("vesk")), "open_sans.ttf"},
        {"unsupported OS", inputs_with_home(PICTORIVA_SOURCE_VESK, "Haiku"), "Haiku"},
    };
    for (const Row &row : rows) {
        CapturedErrors errors;
        EXPECT_EQ(run(argc, argv, row.inputs), 1) << row.name;
        EXPECT_NE(errors.text().find(row.reason), std::string::npos)
            << row.name << ": " << errors.text();
    }
}

} // namespace

int main(int main_argc, char **main_argv)
{
    testing::InitGoogleTest(&main_argc, main_argv);
    return RUN_ALL_TESTS();
}
