// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The extraction by several threads against the extraction by one, over the same archives:
// real libzip output, patched into hostile layouts where a row needs one. Built natively and,
// in the Windows tree, run under Wine.

#include "support/files.h"
#include "support/recording_sink.h"
#include "vesk/engine/archive/extractor.h"
#include "vesk/platform/platform.h"
#include "vesk/support/host_path.h"
#include "zip_image.h"
#include "zip_members.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vesk;
using namespace vesk::test;
namespace fs = std::filesystem;

namespace {

// The file types of a member's Unix mode, as the archive format writes them.
constexpr unsigned kFile = 0100000;
constexpr unsigned kDirectory = 0040000;
constexpr unsigned kLink = 0120000;

#if defined(_WIN32)
constexpr TargetOs kHostOs = TargetOs::Windows;
// Files are slower to make under Wine; the native tree extracts 20 000.
constexpr int kManyMembers = 2000;
#else
constexpr TargetOs kHostOs = TargetOs::Linux;
constexpr int kManyMembers = 20000;
#endif

QString text_of(const fs::path &path)
{
    return QString::fromStdString(utf8_path(path));
}

// Cancels the run when the progress reports a member (0: never).
class CancelAt : public RunEvents
{
public:
    CancelAt(RunControl &control, int member) : control_(control), member_(member) { }
    void task_progress_changed() override
    {
        if (member_ > 0 && control_.progress_pair().first == member_)
            control_.cancel();
    }

private:
    RunControl &control_;
    int member_;
};

class ExtractionThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = host_path(temp.path());
        destination = root / "destination";
    }

    // A file in the destination before the extraction, the same in every run.
    static void write_file_of_the_user(const fs::path &path)
    {
        write_file(path, "mine");
        fs::last_write_time(path,
                            std::chrono::file_clock::from_sys(
                                std::chrono::sys_seconds(std::chrono::seconds(1'500'000'000))));
    }

    QTemporaryDir temp;
    fs::path root;
    fs::path destination;
    RecordingSink sink;
    std::unique_ptr<platform::Platform> platform = platform::create_host_platform();
    TargetOs os = kHostOs;
};

// Everything an extraction leaves below a folder: each entry's type and mode (of which Windows
// keeps only read-only or not) and, for a file, its modification time as the system keeps it and
// its bytes.
std::map<std::string, std::string> snapshot(const fs::path &folder)
{
    std::map<std::string, std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = fs::symlink_status(entry.path());
        std::string description = std::to_string(static_cast<int>(status.type())) + " "
            + std::to_string(static_cast<unsigned>(status.permissions()));
        if (fs::is_regular_file(status))
            description += " "
                + std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count()) + " "
                + read_file(entry.path());
        entries[fs::relative(entry.path(), folder).generic_string()] = std::move(description);
    }
    return entries;
}

// The first entry in which two snapshots differ; empty when they are the same.
std::string first_difference(const std::map<std::string, std::string> &one,
                             const std::map<std::string, std::string> &other)
{
    auto a = one.begin();
    auto b = other.begin();
    for (; a != one.end() && b != other.end(); ++a, ++b) {
        if (a->first != b->first)
            return a->first + " against " + b->first;
        if (a->second != b->second)
            return a->first + ": " + a->second.substr(0, 80) + " against "
                + b->second.substr(0, 80);
    }
    if (a != one.end())
        return a->first + " only in the first";
    if (b != other.end())
        return b->first + " only in the second";
    return {};
}

// Files in folders of 500, with the modes, times, forms and sizes real archives have: folder
// members of their own, stored and deflated members, empty ones and, among the first thousand,
// a few of several copy buffers.
std::vector<ZipMember> many_members(int count)
{
    std::vector<ZipMember> members;
    std::mt19937 random(11);
    for (int i = 0; i < count; ++i) {
        const std::string folder = "models/d" + std::to_string(i / 500) + "/";
        if (i % 500 == 0)
            members.push_back({folder, "", kDirectory | (i % 1000 == 0 ? 0750u : 0755u)});
        std::string content = "member " + std::to_string(i) + "\n";
        if (i % 97 == 5 && i < 1000) {
            content.resize(600'000 + i % 1000);
            for (char &c : content)
                c = static_cast<char>(random() % 16);
        } else if (i % 89 == 3) {
            content.clear();
        }
        const unsigned mode = i % 3 == 0 ? 0755u : i % 3 == 1 ? 0644u : 0u;
        members.push_back({folder + "f" + std::to_string(i) + ".txt", content,
                           mode ? (kFile | mode) : 0u, i % 7 == 0,
                           std::time_t {1'600'000'000} + 2 * i});
    }
    return members;
}

// Several threads write the members and nothing of the outcome changes: the same files with
// the same bytes, modes and times, the same digests, the same refusal with the same error, and
// after a failure or a cancel part-way the same files left behind.
TEST_F(ExtractionThreads, SeveralThreadsLeaveWhatOneThreadLeaves)
{
    const std::string text(5000, 't');
    auto patched = [&](std::vector<ZipMember> members, std::function<void(ZipImage &)> change) {
        return [members = std::move(members), change](const fs::path &zip) {
            make_zip(zip, members);
            ZipImage image = ZipImage::read(zip);
            change(image);
            image.write(zip);
        };
    };
    auto plain = [](std::vector<ZipMember> members) {
        return [members = std::move(members)](const fs::path &zip) {
            make_zip(zip, members);
        };
    };
    std::vector<ZipMember> hostile_names;
    for (const char *name : {"../x1", "..\\x2", "/abs3", "C:\\abs4", "C:foo5",
                             "\\\\server\\share\\x6", "a/../../x7", "b/.. /x8", "d/e./x10"})
        hostile_names.push_back({name, name});
    // Entries left in the destination, keep.txt (there before) included.
    const struct
    {
        const char *label;
        std::function<void(const fs::path &zip)> make;
        bool succeeds;
        std::size_t entries;
        int cancel_at = 0; // cancels when the progress reaches this member; 0: never
        std::function<void()> prepare = [] {
        };
    } rows[] = {
        {"many members", plain(many_members(kManyMembers)), true,
         1 + 1 + kManyMembers / 500 + kManyMembers},
        {"hostile names", plain(hostile_names), true, 16},
        {"links, modes and times",
         plain({{"link", "/etc/passwd", kLink | 0777, false, 1'500'000'000},
                {"bin/run", "#!/bin/sh\n", kFile | 0755, false, 1'600'000'000},
                {"data", "d", kFile | 04644, false, 1'700'000'002},
                {"dir/", "", kDirectory | 01777}}),
         true, 6},
        {"ZIP64 fields and data descriptors",
         patched(many_members(300),
                 [](ZipImage &image) {
                     image.add_data_descriptors();
                     image.use_zip64();
                 }),
         true, 1 + 2 + 300},
        {"the same path twice", plain({{"a/x", "1"}, {"a/./x", "2"}}), false, 1},
        {"a device name", plain({{"ok", "1"}, {"bin/nul.txt", "2"}}), false, 1},
        {"members sharing their data",
         patched({{"a", text}, {"b", text}},
                 [](ZipImage &image) { image.central[0].compressed += 40; }),
         false, 1},
        {"a member in the middle that writes more than it declares",
         patched(many_members(300),
                 [](ZipImage &image) {
                     // models/d0/f102.txt, one of several copy buffers.
                     ASSERT_EQ(image.central[103].name, "models/d0/f102.txt");
                     image.central[103].uncompressed = 10;
                 }),
         false, 1 + 2 + 102},
        {"a file in the destination where a later folder member goes", plain(many_members(1500)),
         false, 1 + 3 + 1000 + 1, 0,
         [this] {
             write_file_of_the_user(destination / "models/d2");
         }},
        {"a cancel part-way", plain(many_members(1200)), false, 1 + 3 + 698, 700},
    };
    struct Result
    {
        bool ok = false;
        bool disk_full = false;
        QString message;
        std::string output;
        KnownDigests digests;
        std::map<std::string, std::string> tree;
    };
    const fs::path zip = root / "compared.zip";
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        row.make(zip);
        Result results[2];
        for (const Extractor::Threading threading :
             {Extractor::Threading::single, Extractor::Threading::parallel}) {
            Result &result = results[threading == Extractor::Threading::parallel];
            fs::remove_all(destination);
            write_file_of_the_user(destination / "keep.txt");
            row.prepare();
            RunControl control;
            ArchiveStore archives;
            CancelAt events(control, row.cancel_at);
            Extractor extraction(os, control, sink, archives, *platform);
            extraction.set_threading(threading);
            sink.clear();
            const Outcome<Extracted> extracted = extraction.extract(
                text_of(zip), text_of(destination), false, events, Cleaning::none);
            result.ok = static_cast<bool>(extracted);
            if (extracted) {
                result.digests = extracted.value().digests;
            } else {
                result.disk_full = extracted.failure().disk_full;
                result.message = extracted.failure().message;
            }
            result.output = sink.take();
            result.tree = snapshot(destination);
        }
        EXPECT_EQ(results[0].ok, row.succeeds);
        EXPECT_EQ(results[0].tree.size(), row.entries);
        EXPECT_EQ(results[0].ok, results[1].ok);
        EXPECT_EQ(results[0].disk_full, results[1].disk_full);
        EXPECT_EQ(results[0].message, results[1].message);
        EXPECT_EQ(results[0].output, results[1].output);
        EXPECT_TRUE(results[0].digests == results[1].digests);
        EXPECT_EQ(first_difference(results[0].tree, results[1].tree), "");
    }
}

} // namespace
