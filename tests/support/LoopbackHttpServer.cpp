// The tests' loopback HTTP server, on plain POSIX sockets.
#include "support/LoopbackHttpServer.h"

#include <array>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

// A background thread serves one connection at a time, sleeping in poll on the current socket
// together with an eventfd that means stop. The constructor binds, listens and starts the thread;
// serve() accepts, and answer() reads the request head, calls the handler and writes the reply.
// The destructor writes to the eventfd, joins the thread and then closes the descriptors, so the
// thread never polls a closed one. The eventfd is not read back, so once written it ends each
// later wait as well.
int boundLoopbackSocket(quint16& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    // The port stays zero from the initialiser, so bind lets the kernel pick a free one and
    // getsockname reads it back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Waits until fd is readable; false when the wake descriptor fired first.
bool readableBeforeWake(int fd, int wake)
{
    std::array<pollfd, 2> fds{{{fd, POLLIN, 0}, {wake, POLLIN, 0}}};
    while (::poll(fds.data(), fds.size(), -1) < 0) {
    }
    // When both descriptors are ready the stop wins. A hang-up on fd still counts as readable, and
    // the read that follows then reports it.
    return (fds[1].revents & POLLIN) == 0;
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler))
{
    listener_ = boundLoopbackSocket(port_);
    if (listener_ >= 0 && ::listen(listener_, 16) != 0) {
        ::close(listener_);
        listener_ = -1;
    }
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    // Started last, because serve() uses the listener and the wake descriptor set above.
    if (listener_ >= 0 && wake_ >= 0)
        thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    if (wake_ >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
    if (wake_ >= 0)
        ::close(wake_);
}

QString LoopbackHttpServer::url(const QString& target) const
{
    // The target goes in last, so a "%20" in it is not taken for a placeholder.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(target);
}

void LoopbackHttpServer::serve()
{
    while (readableBeforeWake(listener_, wake_)) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Counted before answering, so a client that hangs up without a full request is included.
        ++connections_;
        answer(connection);
        ::close(connection);
    }
}

void LoopbackHttpServer::answer(int connection)
{
    QByteArray request;
    // A request may arrive in pieces; the blank line ends its head, and a request body is not
    // waited for.
    while (!request.contains("\r\n\r\n")) {
        if (!readableBeforeWake(connection, wake_))
            return;
        std::array<char, 4096> buffer{};
        const ssize_t got = ::read(connection, buffer.data(), buffer.size());
        if (got <= 0)
            return;
        request.append(buffer.data(), got);
    }
    // "GET /a?b HTTP/1.1" splits into three parts, and part 1 is "/a?b"; value() yields an empty
    // target when there is no such part.
    const QByteArrayList requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const HttpReply reply = handler_(requestLine.value(1));
    if (reply.stall) {
        // Both slots hold the wake descriptor, so this blocks until the destructor writes to it,
        // with the connection still open.
        readableBeforeWake(wake_, wake_);
        return;
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    // HTTP does not allow a Content-Length in a 204 reply.
    if (reply.status != 204)
        response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    response += "Connection: close\r\n";
    for (const QByteArray& header : reply.headers)
        response += header + "\r\n";
    response += "\r\n" + reply.body;
    // send() may take only part of the data, so the loop goes on from what was sent. MSG_NOSIGNAL
    // turns a client that has gone into an error instead of a SIGPIPE that would end the test
    // program.
    for (qsizetype sent = 0; sent < response.size();) {
        const ssize_t wrote = ::send(connection, response.constData() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0)
            return;
        sent += wrote;
    }
}

quint16 unusedLoopbackPort()
{
    quint16 port = 0;
    const int fd = boundLoopbackSocket(port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

}  // namespace testsupport
