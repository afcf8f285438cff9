// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// A real HTTP proxy of the test's own (tinyproxy, through tests/support/proxy/start-proxy and
// stop-proxy) on a free loopback port, and the tunnels its log shows. Linux only.

#include "support/nginx_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vesk::test {

struct ProxyServer
{
    std::filesystem::path helpers; // tests/support/proxy
    std::filesystem::path prefix; // its configuration and log, made afresh
    std::string credentials; // "user:password": it answers 407 without them
    int port = free_port();
    bool running = false;

    // "http://127.0.0.1:<port>"
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::filesystem::path log() const { return prefix / "proxy.log"; }

    void start()
    {
        stop();
        std::string command = (helpers / "start-proxy").string() + " --prefix " + prefix.string()
            + " --port " + std::to_string(port);
        if (!credentials.empty())
            command += " --credentials " + credentials;
        ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
        running = true;
    }

    void stop()
    {
        if (!running)
            return;
        std::system(((helpers / "stop-proxy").string() + " " + prefix.string()).c_str());
        running = false;
    }

    // The CONNECT requests for host:port that reached the proxy so far.
    int tunnels_to(const std::string &host_and_port) const
    {
        std::ifstream in(log());
        std::string line;
        int count = 0;
        const std::string request = "CONNECT " + host_and_port + " HTTP/";
        while (std::getline(in, line))
            count += line.find(request) != std::string::npos ? 1 : 0;
        return count;
    }

    ~ProxyServer() { stop(); }
};

} // namespace vesk::test
