#pragma once
// A client's connection to a test's own display passed through to an X server of the test's own:
// what the client sends is copied to a connection of its own to the server, and the server's
// answers back, each way by a thread of its own (a client and the server each read while they
// write, so a blocked write ends). The display in front may pass either way less, or do more as
// a way ends; by default each copies all there is.
#include "support/OwnXServer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace ownx {

class PassThrough {
public:
    // Copies from one connection to the other until the first ends.
    using Copy = std::function<void(int from, int to)>;

    // The client passed through to the server's own socket, the client's connection taken; none
    // where the server could not be reached (the client's connection then stays the caller's).
    static std::unique_ptr<PassThrough> to(const OwnXServer& server, int client, Copy up = copyAll,
                                           Copy down = copyAll)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return nullptr;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(server.number());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return nullptr;
        }
        return std::unique_ptr<PassThrough>(new PassThrough(client, fd, std::move(up), std::move(down)));
    }
    ~PassThrough()
    {
        shutdown(m_client, SHUT_RDWR);
        shutdown(m_server, SHUT_RDWR);
        m_up.join();
        m_down.join();
        close(m_client);
        close(m_server);
    }
    PassThrough(const PassThrough&) = delete;
    PassThrough& operator=(const PassThrough&) = delete;

    int client() const { return m_client; }

    // All that comes, until the sender ends (the receiver is then told so, as by the sender's own
    // close) or a write fails.
    static void copyAll(int from, int to)
    {
        if (copyUntilTheSenderEnds(from, to))
            shutdown(to, SHUT_WR);
    }
    // All that comes, until the sender ends (true) or a write fails (false); the receiver is not
    // told.
    static bool copyUntilTheSenderEnds(int from, int to)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(from, buffer, sizeof buffer);
            if (n <= 0)
                return true;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = write(to, buffer + done, size_t(n - done));
                if (w <= 0)
                    return false;
                done += w;
            }
        }
    }

private:
    PassThrough(int client, int server, Copy up, Copy down)
        : m_client(client), m_server(server), m_up([client, server, up = std::move(up)] { up(client, server); }),
          m_down([client, server, down = std::move(down)] { down(server, client); })
    {
    }

    const int m_client;
    const int m_server;
    std::thread m_up, m_down;
};

} // namespace ownx
