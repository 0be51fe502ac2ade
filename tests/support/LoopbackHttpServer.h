// A small HTTP/1.1 server on 127.0.0.1 for the tests of URL reading: one thread, one connection
// at a time, each answered by the test's handler and then closed.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace testsupport {

struct HttpReply {
    int status = 200;
    QByteArrayList headers;  // whole header lines without the line end, "Location: /b"
    QByteArray body;
    bool stall = false;      // read the request, then send nothing until the server stops
};

class LoopbackHttpServer {
public:
    // Called on the server's thread with the request target ("/a?b").
    using Handler = std::function<HttpReply(const QByteArray& target)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // False when the listening socket could not be set up.
    [[nodiscard]] bool ok() const { return listener_ >= 0; }
    [[nodiscard]] QString url(const QString& target) const;
    // Connections accepted so far.
    [[nodiscard]] int connectionCount() const { return connections_.load(); }

private:
    void serve();
    void answer(int connection);

    Handler handler_;
    int listener_ = -1;
    int wake_ = -1;  // an eventfd that tells the thread to stop
    quint16 port_ = 0;
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// A port on 127.0.0.1 on which nothing listens (it was free a moment ago).
[[nodiscard]] quint16 unusedLoopbackPort();

}  // namespace testsupport
