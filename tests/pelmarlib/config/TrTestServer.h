#pragma once
// A small HTTP server on 127.0.0.1 for the translation server's tests. Each connection gets the reply
// its request line asks for: a path with "stall" sends nothing until the server stops, "flood" sends
// without end, "cut" half of the list and then closes, "short" half of the list after a length that
// promises all of it, "hold" the start of a long reply and then nothing until Release; otherwise
// "svc=translate" answers the list and "svc=download&file=NAME" the bytes of that file ("file
// bytes\n" for a name it does not hold).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pelmarlib/core/Crc32.h"
#include "platform/base/string/CString.h"

namespace trtest {

class LocalServer {
public:
    LocalServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_listen, 8);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LocalServer() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
        for (std::thread& t : m_clients)
            t.join();
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    CString Address(const char* path) const {
        return CString::FromUtf8("http://127.0.0.1:" + std::to_string(m_port) + path);
    }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_requests;
    }
    // Lets a held reply end (the connection closes).
    void Release() { m_released = true; }
    // Whether a held reply has sent its start.
    bool Holding() const { return m_holding.load(); }

    // Set before the first request.
    std::string listBody;
    std::map<std::string, std::string> files;

private:
    void Serve() {
        while (!m_stop) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                return;
            m_clients.emplace_back([this, client] { Answer(client); });
        }
    }
    bool Stopped() const { return m_stop.load() || m_released.load(); }
    void Answer(int client) {
        std::string request;
        char buffer[2048];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        const std::string line = request.substr(0, request.find("\r\n"));
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_requests.push_back(line);
        }
        const std::string half = listBody.substr(0, listBody.size() / 2);
        if (line.find("stall") != std::string::npos) {
            while (!Stopped())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (line.find("flood") != std::string::npos) {
            Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            const std::string chunk(4096, 'x');
            while (!m_stop && Send(client, chunk)) {
            }
        } else if (line.find("cut") != std::string::npos) {
            Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + half);
        } else if (line.find("short") != std::string::npos) {
            Send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(listBody.size()) +
                             "\r\nConnection: close\r\n\r\n" + half);
        } else if (line.find("hold") != std::string::npos) {
            Send(client,
                 "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n@webtr.1.0\n" +
                     std::string(3000, 'h'));
            m_holding = true;
            while (!Stopped())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else {
            std::string body = "file bytes\n";
            const size_t file = line.find("svc=download&file=");
            if (line.find("svc=translate") != std::string::npos) {
                body = listBody;
            } else if (file != std::string::npos) {
                const size_t start = file + 18;
                const auto known = files.find(line.substr(start, line.find(' ', start) - start));
                if (known != files.end())
                    body = known->second;
            }
            Send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body);
        }
        ::close(client);
    }
    static bool Send(int client, const std::string& bytes) {
        return ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_holding{false};
    std::thread m_thread;
    std::vector<std::thread> m_clients;
    std::mutex m_lock;
    std::vector<std::string> m_requests;
};

// The list reply for the lines (ASCII): the header, the lines, and the complement of the CRC-32 of
// the lines joined, as a signed number.
inline std::string ListReply(const std::vector<std::string>& lines) {
    std::string reply = "@webtr.1.0\n";
    std::string joined;
    for (const std::string& line : lines) {
        reply += line + "\n";
        joined += line;
    }
    const UINT crc = ~CalcCrc(joined.data(), static_cast<DWORD>(joined.size()), 0xFFFFFFFFu);
    return reply + "@" + std::to_string(static_cast<int>(crc));
}

} // namespace trtest
