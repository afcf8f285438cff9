// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// An nginx of the test's own over TLS (tests/support/nginx/start-nginx and stop-nginx), serving
// one tree on a free loopback port, and what its access log says. Linux only.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace vesk::test {

// A loopback port that nothing listened on a moment ago.
inline int free_port()
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(sock);
    return ntohs(address.sin_port);
}

// "GET <path> ..." lines of nginx's access log: status and body bytes of each, in order.
inline std::vector<std::pair<int, std::uint64_t>> logged_responses(const std::filesystem::path &log,
                                                                   const std::string &path)
{
    std::vector<std::pair<int, std::uint64_t>> responses;
    std::ifstream in(log);
    std::string line;
    const std::regex pattern("\"GET " + path + " HTTP/[0-9.]+\" ([0-9]+) ([0-9]+)");
    while (std::getline(in, line)) {
        std::smatch match;
        if (std::regex_search(line, match, pattern))
            responses.emplace_back(std::stoi(match[1]), std::stoull(match[2]));
    }
    return responses;
}

struct NginxServer
{
    std::filesystem::path helpers; // tests/support/nginx
    std::filesystem::path tls; // server.pem and server.key
    std::filesystem::path prefix; // nginx's own folder (configuration, logs), made afresh
    std::filesystem::path root; // the tree it serves
    int port = free_port();
    bool running = false;

    std::string url() const { return "https://localhost:" + std::to_string(port); }
    std::filesystem::path access_log() const { return prefix / "logs/access.log"; }

    // A fresh nginx (and access log) with these options of start-nginx.
    void start(const std::vector<std::string> &options = {})
    {
        stop();
        std::filesystem::remove_all(prefix);
        std::string command = (helpers / "start-nginx").string() + " --prefix " + prefix.string()
            + " --root " + root.string() + " --port " + std::to_string(port) + " --certificate "
            + (tls / "server.pem").string() + " --key " + (tls / "server.key").string();
        for (const std::string &option : options)
            command += " " + option;
        ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
        running = true;
    }

    void stop()
    {
        if (!running)
            return;
        std::system(((helpers / "stop-nginx").string() + " " + prefix.string()).c_str());
        running = false;
    }
};

} // namespace vesk::test
