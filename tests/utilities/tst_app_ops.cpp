// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "support/recording_sink.h"
#include "vesk/app/application_behaviours.h"
#include "vesk/config/config.h"
#include "vesk/support/files.h"
#include "vesk/support/host_path.h"
#include "vesk/support/run_log.h"
#include "vesk/ui/kit/pixmaps.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vesk;

namespace {

// Writes size bytes of 'x' in binary mode, replacing any file already at the path.
void write_file(const QString &path, std::size_t size)
{
    std::ofstream(path.toStdString(), std::ios::binary) << std::string(size, 'x');
}

TEST(AppOps, FolderSizeInWholeKilobytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("a/b"));
    write_file(dir.filePath("one"), 1000);
    write_file(dir.filePath("a/b/two"), 1100);
    // A link to a directory is not followed, so the tree is not counted twice.
    ASSERT_EQ(::symlink(dir.filePath("a").toLocal8Bit().constData(),
                        dir.filePath("loop").toLocal8Bit().constData()),
              0);
    test::RecordingSink output;
    EXPECT_EQ(get_folder_size_kb(dir.path(), output), 2); // 2100 / 1024 = 2.05
    // A path that does not exist gives 0 and writes nothing to the sink, as the next check shows.
    EXPECT_EQ(get_folder_size_kb(dir.filePath("missing"), output), 0);
    EXPECT_EQ(output.text(), "");
}

// Users, their logs and the end-to-end tests read these prefixes: each level writes its own, in
// the sink and in the run's log alike.
TEST(AppOps, DiagnosticLevelsWriteTheirPrefixes)
{
    // Each row pairs a level with the sink method for it and the line both must produce.
    struct Case
    {
        LogLevel level;
        void (DiagnosticSink::*write)(const QString &);
        std::string line;
    };
    const Case cases[] {
        {LogLevel::info, &DiagnosticSink::info, "[INFO]: a text"},
        {LogLevel::warning, &DiagnosticSink::warning, "[WARNING]: a text"},
        {LogLevel::error, &DiagnosticSink::error, "[ERROR]: a text"},
    };
    QTemporaryDir dir;
    const QString log_path = dir.filePath("run.log");
    QString error;
    // The run log is shared by the whole process: it is opened before the writes and closed before
    // the file is read back.
    ASSERT_TRUE(run_log::open(log_path, &error)) << error.toStdString();
    for (const Case &row : cases) {
        test::RecordingSink output;
        (output.*row.write)(QStringLiteral("a text"));
        output.write(row.level, QStringLiteral("a text"));
        EXPECT_EQ(output.text(), row.line + "\n" + row.line + "\n");
        // One line per row goes to the log, so three rows give three lines.
        run_log::write(row.level, QStringLiteral("a text"));
    }
    run_log::close();
    QFile log(log_path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines and the empty text after the last break
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each line: a time stamp, one space, the line.
        const QByteArray line = lines[static_cast<qsizetype>(i)];
        EXPECT_TRUE(line.endsWith(" " + QByteArray::fromStdString(cases[i].line))) << line.data();
        // The first space must sit just before the line, so the time stamp holds no space. For a
        // 34-byte line ending in "[INFO]: a text" (14 bytes), the first space must be at 34 - 14 -
        // 1 = 19.
        EXPECT_EQ(line.indexOf(' '), line.size() - qsizetype(cases[i].line.size()) - 1);
    }
}

TEST(AppOps, CreateDirectoryReports)
{
    QTemporaryDir dir;
    const QString nested = dir.filePath("x/y/z");
    {
        test::RecordingSink output;
        // Every missing level of x/y/z is made in one call, reported as a single line.
        EXPECT_TRUE(create_directory(nested, output));
        EXPECT_EQ(output.text(), "[INFO]: Created folder " + nested.toStdString() + "\n");
    }
    EXPECT_TRUE(QFileInfo(nested).isDir());
    {
        test::RecordingSink output;
        // A folder that already exists is still success, with its own line.
        EXPECT_TRUE(create_directory(nested, output));
        EXPECT_EQ(output.text(), "[INFO]: Folder " + nested.toStdString() + " already exists.\n");
    }
    // A file in the way is a failure, not "already exists".
    write_file(dir.filePath("file"), 1);
    test::RecordingSink output;
    EXPECT_FALSE(create_directory(dir.filePath("file"), output));
    // rfind from position 0 checks only the start of the text: the prefix, the path and a colon.
    // The system's message that follows is not compared.
    EXPECT_EQ(output.text().rfind("[ERROR]: Error creating the folder "
                                      + dir.filePath("file").toStdString() + ": ",
                                  0),
              0u)
        << output.text();
}

TEST(AppOps, DeleteDirectory)
{
    QTemporaryDir dir;
    const QString tree = dir.filePath("tree");
    ASSERT_TRUE(QDir(tree).mkpath("a/b/c"));
    write_file(tree + "/a/b/c/file", 10);
    write_file(tree + "/top", 10);
    {
        test::RecordingSink output;
        // The whole tree, nested file included, goes in one call, reported as a single line.
        EXPECT_TRUE(delete_directory(tree, output));
        EXPECT_EQ(output.text(),
                  "[INFO]: Successfully removed directory: " + tree.toStdString() + "\n");
    }
    EXPECT_FALSE(QFileInfo::exists(tree));
    test::RecordingSink output;
    // A folder that does not exist counts as deleted and writes nothing.
    EXPECT_TRUE(delete_directory(dir.filePath("missing"), output));
    EXPECT_EQ(output.text(), "");
}

// The engines delete with administrator rights on Windows: a link planted in the tree, or the
// tree itself being a link, must never take the deletion elsewhere.
TEST(AppOps, DeleteDirectoryRemovesLinksWithoutFollowingThem)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside");
    ASSERT_TRUE(QDir(outside).mkpath("below"));
    write_file(outside + "/below/precious", 10);
    write_file(dir.filePath("precious file"), 10);

    const QString tree = dir.filePath("Pictoriva");
    ASSERT_TRUE(QDir(tree).mkpath("vesk"));
    write_file(tree + "/qilm", 10);
    // Three links are planted in the tree: one to a folder outside it, one to a file beside it and
    // one to the temporary folder that holds the tree itself.
    QFile::link(outside, tree + "/to folder");
    QFile::link(dir.filePath("precious file"), tree + "/vesk/to file");
    QFile::link(dir.path(), tree + "/vesk/to parent");
    const QString link_tree = dir.filePath("linked");
    // This second target is itself a link to the outside folder.
    QFile::link(outside, link_tree);

    for (const QString &deleted : {tree, link_tree}) {
        test::RecordingSink output;
        EXPECT_TRUE(delete_directory(deleted, output));
        EXPECT_EQ(output.text(),
                  "[INFO]: Successfully removed directory: " + deleted.toStdString() + "\n");
        // symlink_status does not follow links, so this checks that the entry itself is gone, link
        // or not.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(host_path(deleted))));
    }
    // The targets keep their 10 bytes, so no deletion went through a link.
    EXPECT_EQ(QFileInfo(outside + "/below/precious").size(), 10);
    EXPECT_EQ(QFileInfo(dir.filePath("precious file")).size(), 10);
}

// Folder names outside ASCII reach the file system as their UTF-8 bytes and come back the same
// through every helper (on Windows the same code hands the system UTF-16; only a Windows run
// can show that part).
TEST(AppOps, FolderNamesOutsideAsciiKeepTheirCharacters)
{
    QTemporaryDir dir;
    for (const QString &name : {QStringLiteral(u"Zoë Ångström"), QStringLiteral(u"日本語"),
                                QStringLiteral(u"🎞 film"), QStringLiteral(u"Ελληνικά.d")}) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = dir.filePath(name);
        test::RecordingSink output;
        // Creates the folder and a subfolder of the same name in one call.
        ASSERT_TRUE(create_directory(folder + "/" + name, output));
        const std::filesystem::path file
            = host_path(folder) / host_path_from_utf8(name.toStdString()) / "data.bin";
        std::ofstream(file, std::ios::binary) << std::string(2048, 'x');

        std::vector<std::string> listed;
        for (const auto &entry : std::filesystem::directory_iterator(host_path(dir.path())))
            listed.push_back(utf8_path(entry.path().filename()));
        // The folder is deleted at the end of each pass, so the temporary folder holds only the
        // current name.
        EXPECT_EQ(listed, std::vector<std::string> {name.toStdString()});
        EXPECT_EQ(utf8_path(file), (folder + "/" + name + "/data.bin").toStdString());
        // 2048 bytes is exactly 2 whole kilobytes.
        EXPECT_EQ(get_folder_size_kb(folder, output), 2);
        EXPECT_TRUE(delete_directory(folder, output));
        EXPECT_FALSE(std::filesystem::exists(host_path(folder)));
    }
}

TEST(AppOps, ColoredPixmapKeepsTheShape)
{
    QTemporaryDir dir;
    QImage glyph(16, 16, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    // An 8 by 8 square in the middle: the left half fully opaque, the right half at alpha 128,
    // with all other pixels transparent.
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            glyph.setPixelColor(x, y, QColor(0, 0, 0, x < 8 ? 255 : 128));
    const QString path = dir.filePath("glyph.png");
    ASSERT_TRUE(glyph.save(path));

    const QImage tinted
        = create_colored_pixmap(path, "#FFFFFF").toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(tinted.size(), glyph.size());
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QColor source = glyph.pixelColor(x, y);
            const QColor result = tinted.pixelColor(x, y);
            // Alpha is kept to within 1 at every pixel, transparent ones included, so the shape
            // and its half-transparent part survive.
            EXPECT_NEAR(result.alpha(), source.alpha(), 1) << x << "," << y;
            if (source.alpha() > 0) {
                // Only pixels with some alpha are checked for colour, and they must be the
                // requested white.
                EXPECT_EQ(result.rgb() & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
            }
        }
    }
    // A missing file gives a null pixmap.
    EXPECT_TRUE(create_colored_pixmap(dir.filePath("missing.png"), "#FFFFFF").isNull());
}

} // namespace

int main(int argc, char **argv)
{
    VeskApplicationBehaviours::enable_high_dpi_scaling(); // before the application, as in start-up
    // A QGuiApplication must exist before the pixmap test can make a QPixmap.
    QGuiApplication app(argc, argv);
    // InitGoogleTest removes the flags it knows from argc and argv; QGuiApplication has already
    // read them.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
