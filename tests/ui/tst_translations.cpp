// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "install_sandbox.h"
#include "vesk/ui/pages/home/home_page.h"
#include "vesk/ui/window/main_window.h"
#include "vesk/ui/window/translations.h"

#include <QApplication>
#include <QtTest>

using namespace vesk;

// The translations are global to the application: the English cases run before any is loaded.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    // Made once, before any test function runs, and kept in the member below, so every window
    // built in these tests is built while the sandbox exists.
    void initTestCase()
    {
        sandbox
            = std::make_unique<test::InstallSandbox>(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME));
    }

    void a_language_without_translation_stays_english()
    {
        // The call returns the code of the language it installed, or an empty string when nothing
        // was installed: French, British English and the C locale all get none, so the application
        // stays in English.
        QCOMPARE(install_translations(*qApp, QLocale(QStringLiteral("fr_FR"))), QString());
        QCOMPARE(install_translations(*qApp, QLocale(QStringLiteral("en_GB"))), QString());
        QCOMPARE(install_translations(*qApp, QLocale::c()), QString());
        // With no translation installed, an engine line comes back unchanged, version number
        // included.
        QCOMPARE(translate_engine_text(QStringLiteral("Downloading Pictoriva - 2.0.1")),
                 QStringLiteral("Downloading Pictoriva - 2.0.1"));
        // The window is built after the calls above, so its title shows what was installed when it
        // was made.
        MainWindow window(nullptr, current_configuration());
        QCOMPARE(window.windowTitle(), QStringLiteral("Pictoriva - Application Manager"));
    }

    // QtTest runs the slots in the order they are declared, so this runs after the English case
    // above, and German stays installed for the tests that follow.
    void the_system_language_chooses_the_translation()
    {
        // Swiss German finds German; the window made afterwards speaks it.
        QCOMPARE(install_translations(*qApp, QLocale(QStringLiteral("de_CH"))),
                 QStringLiteral("de"));
        MainWindow window(nullptr, current_configuration());
        QCOMPARE(window.windowTitle(), QStringLiteral("Pictoriva – Anwendungsverwaltung"));
        // The home page and its buttons are found by type and object name, so renaming
        // install_button or uninstall_button breaks these checks.
        auto *home = test::part_of<pages::HomePage>(window);
        QCOMPARE(test::widget_of<ActionButton>(home, "install_button")->text(),
                 QStringLiteral("Installieren"));
        // The accessible description is translated as well, not only the visible text.
        QCOMPARE(test::widget_of<ActionButton>(home, "uninstall_button")->accessibleDescription(),
                 QStringLiteral("Pictoriva von diesem Computer entfernen."));
    }

    // Lines as the flows' runs write them (the install, update and uninstall runs of the tests),
    // in German; what a line carries besides its words stays as it is.
    void engine_lines_are_shown_translated_data()
    {
        // QFETCH in engine_lines_are_shown_translated reads these two columns by the same names
        // and types.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fixed") << "Finalizing installation"
                               << "Installation wird abgeschlossen";
        QTest::newRow("version") << "Downloading Pictoriva - 2.0.1"
                                 << "Pictoriva wird heruntergeladen – 2.0.1";
        // Two patterns could match this line. The expected text translates the whole line, models
        // part included, and keeps the bracketed version as written.
        QTest::newRow("the longest pattern wins")
            << "Downloading Pictoriva - Models [m2]"
            << "Pictoriva wird heruntergeladen – Modelle [m2]";
        // The bracketed version is carried over verbatim after the translated words.
        QTest::newRow("bracketed") << "Downloading AI Models [m2]"
                                   << "KI-Modelle werden heruntergeladen [m2]";
        QTest::newRow("update") << "Updating Pictoriva Binaries to b3"
                                << "Pictoriva-Programmdateien werden auf b3 aktualisiert";
        QTest::newRow("success") << "Pictoriva - 2.0.1 installed successfully."
                                 << "Pictoriva – 2.0.1 wurde erfolgreich installiert.";
        QTest::newRow("up to date") << "Pictoriva is already up-to-date!"
                                    << "Pictoriva ist bereits auf dem neuesten Stand!";
        QTest::newRow("uninstall") << "Removing Start Menu shortcut"
                                   << "Startmenü-Verknüpfung wird entfernt";
        // Only the fixed words before the colon change; the error's own text after it, here "disk
        // full", is kept.
        QTest::newRow("an error's own text stays")
            << "Error uninstalling Pictoriva: disk full"
            << "Fehler beim Deinstallieren von Pictoriva: disk full";
        QTest::newRow("download advice")
            << "Unable to download the models, please check your internet connection. If the "
               "problem persists, please try again later, it may be a temporary issue on our end."
            << "Die Modelle konnten nicht heruntergeladen werden. Bitte prüfen Sie Ihre "
               "Internetverbindung. Wenn das Problem bestehen bleibt, versuchen Sie es später "
               "erneut; es kann sich um eine vorübergehende Störung bei uns handeln.";
        // A line that matches no pattern is returned as it came.
        QTest::newRow("unknown line") << "Something new"
                                      << "Something new";
        // A pattern's fixed words with nothing after them do not count as a match, so the line
        // comes back untranslated.
        QTest::newRow("a pattern's words alone") << "Downloading Pictoriva - "
                                                 << "Downloading Pictoriva - ";
    }
    // Runs once for each row of the data function above.
    void engine_lines_are_shown_translated()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        QCOMPARE(translate_engine_text(line), shown);
    }

    void a_compiled_file_can_be_loaded_and_a_missing_one_is_refused()
    {
        // A path that does not exist gives false. The compiled file gives true, and from then on
        // both the window title and engine lines start with '['.
        QVERIFY(!install_translation_file(*qApp, QStringLiteral("/nonexistent/pseudo.qm")));
        QVERIFY(install_translation_file(*qApp, QStringLiteral(PICTORIVA_PSEUDO_QM)));
        MainWindow window(nullptr, current_configuration());
        QVERIFY(window.windowTitle().startsWith(QLatin1Char('[')));
        QVERIFY(translate_engine_text(QStringLiteral("Finalizing installation"))
                    .startsWith(QLatin1Char('[')));
    }

private:
    std::unique_ptr<test::InstallSandbox> sandbox;
};

// QTEST_MAIN creates the QApplication that qApp refers to above, then runs the slots.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
