// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// A sandbox for driving the real window and install flow: a temporary home with its XDG
// folders, the configuration loaded for Linux against the test HTTPS server, and a small
// release (licence, versions file, three real ZIP archives) served from a temporary tree.

#include "support/files.h"
#include "support/https_server.h"
#include "support/test_configuration.h"
#include "vesk/config/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <zip.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk::test {

struct Member
{
    std::string name;
    std::string content;
    unsigned mode = 0; // unix file mode with type bits; 0: none recorded
};

inline void make_zip(const std::filesystem::path &path, const std::vector<Member> &members)
{
    std::filesystem::create_directories(path.parent_path());
    int error = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.string());
    for (const Member &member : members) {
        zip_source_t *source
            = zip_source_buffer(archive, member.content.data(), member.content.size(), 0);
        const zip_int64_t index
            = zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error(zip_strerror(archive));
        // Incompressible test payloads are stored, so their size on the wire is known.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (member.mode != 0)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, member.mode << 16);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error(zip_strerror(archive));
}

inline std::string random_bytes(std::size_t size)
{
    std::mt19937_64 generator(42);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// The folders of the configuration the sandbox loaded.
inline const Configuration::Paths &paths()
{
    return current_configuration()->paths;
}

// The part of the window of that type (a flow's pages, the linker, the sidebar), found on the
// window as Qt's own tools find it; the test fails at once when there is none.
template<typename Part>
Part *part_of(QWidget &window, const QString &name = {})
{
    Part *part = window.findChild<Part *>(name);
    if (!part)
        qFatal("the window has no such part");
    return part;
}

// A widget a page keeps to itself, found by its object name; the test fails at once when the
// page has none of that type and name.
template<typename Widget>
Widget *widget_of(QWidget *page, const char *name)
{
    return part_of<Widget>(*page, QString::fromLatin1(name));
}

// Runs the application's event loop, performs action inside it and returns the loop's status:
// 0 when the application ended itself, 99 when it was still running after timeout_ms.
inline int exec_until_exit(const std::function<void()> &action, int timeout_ms = 20000)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(timeout_ms);
    QTimer::singleShot(0, &guard, action);
    return QCoreApplication::exec();
}

class InstallSandbox
{
public:
    static inline const std::string APPLICATION_ZIP = "/application/2.0.1/Linux/qilm_2.0.1.zip";
    static inline const std::string MODELS_ZIP = "/models/m2/Linux/models_m2.zip";
    static inline const std::string BINARIES_ZIP = "/binaries/b3/Linux/binaries_b3.zip";
    static inline const std::string LICENSE = "/assets/qilm_license_agreement.md";

    // vesk_home: the folder with assets/ui (icons, fonts) for the pages' pictures.
    explicit InstallSandbox(const QString &vesk_home, std::size_t application_payload = 1024)
    {
        const QString home = temp.path() + QStringLiteral("/home");
        environment = use_home_of_its_own(home);

        load_configuration(
            test::configuration_inputs(QStringLiteral("Linux"), environment, home, vesk_home,
                                       QString::fromStdString(server.base_url()),
                                       QString::fromStdString(TestCertificates::get().ca_file)));

        const std::filesystem::path root = server.root();
        write_file(root / "versions.yaml",
                   "LINUX:\n  APPLICATION: [1.0.0, 2.0.1]\n  MODEL: [m1, m2]\n  BINARIES: [b3]\n");
        write_file(root / LICENSE.substr(1),
                   "# Pictoriva Licence Agreement\n\nBy installing **Pictoriva** you agree to "
                   "these terms.\n\n1. Use it well.\n2. Keep it yours.\n");
        make_zip(root / APPLICATION_ZIP.substr(1),
                 {{"Pictoriva/qilm", "#!/bin/sh\nexit 0\n", S_IFREG | 0755},
                  {"Pictoriva/payload.bin", random_bytes(application_payload)},
                  {"Pictoriva/vesk/assets/ui/icons/qilm.png", "png"}});
        make_zip(root / MODELS_ZIP.substr(1), {{"models/model.bin", "weights"}});
        make_zip(root / BINARIES_ZIP.substr(1), {{"installer", "#!/bin/sh\n", S_IFREG | 0755}});
    }

    QString path(const QString &relative) const
    {
        return temp.path() + QLatin1Char('/') + relative;
    }

    QTemporaryDir temp;
    QTemporaryDir served;
    HttpsTestServer server {served.path().toStdString()};
    std::map<QString, QString> environment;
};

} // namespace vesk::test
