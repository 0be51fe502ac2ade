// Tests of the Network topic in network namespaces that the tests make, holding veth interfaces
// with addresses the tests set, so the machine's own interfaces never decide a result.
#include "tool/Tool+Network.h"

#include "platform/system/Process.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

namespace {

// Moves the calling thread into a new, empty network namespace (only a loopback) for the life of
// the object; the programs it starts share it. The namespace has no name and goes when the thread
// leaves it, so nothing is left behind whatever the test does.
class ScopedNetworkNamespace {
public:
    ScopedNetworkNamespace()
    {
        original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (original_ < 0) {
            failure_ = std::string("cannot open this thread's network namespace: ") + std::strerror(errno);
            return;
        }
        if (::unshare(CLONE_NEWNET) != 0) {
            failure_ = std::string("cannot make a network namespace: ") + std::strerror(errno);
            ::close(original_);
            original_ = -1;
        }
    }
    ~ScopedNetworkNamespace()
    {
        if (original_ < 0)
            return;
        EXPECT_EQ(::setns(original_, CLONE_NEWNET), 0) << std::strerror(errno);
        ::close(original_);
    }
    ScopedNetworkNamespace(const ScopedNetworkNamespace&) = delete;
    ScopedNetworkNamespace& operator=(const ScopedNetworkNamespace&) = delete;

    // Empty when the namespace was made.
    [[nodiscard]] const std::string& failure() const { return failure_; }

private:
    int original_ = -1;
    std::string failure_;
};

// Runs ip with the arguments; the error text, or empty on success.
std::string ip(const QStringList& arguments)
{
    platform::ProcessRequest request;
    request.program = QStringLiteral("/sbin/ip");
    request.arguments = arguments;
    const platform::ProcessRun run = platform::runProcess(request);
    if (!run.status)
        return run.status.message.toStdString();
    if (run.output.exitCode != 0)
        return "ip " + arguments.join(u' ').toStdString() + ": " + run.output.standardError.toStdString();
    return {};
}

QVariantMap entry(const char* address)
{
    return {{QStringLiteral("IOMACAddress"), QString::fromLatin1(address)}};
}

TEST(GetMACAddressArray, OnlyTheLoopbackGivesAnEmptyList)
{
    ScopedNetworkNamespace network;
    if (!network.failure().empty())
        GTEST_SKIP() << network.failure();

    const auto entries = Tool::getMACAddressArray();
    ASSERT_TRUE(entries.has_value());
    EXPECT_TRUE(entries->isEmpty());
    EXPECT_EQ(Tool::getMACAddress(), QStringLiteral(""));
    EXPECT_FALSE(Tool::getMACAddress().isNull());
    EXPECT_EQ(Tool::getMacAddressUpperStr(), QStringLiteral(""));
    EXPECT_FALSE(Tool::getMacAddressUpperStr().isNull());
}

TEST(GetMACAddressArray, ListsEveryEthernetInterfaceInIndexOrder)
{
    ScopedNetworkNamespace network;
    if (!network.failure().empty())
        GTEST_SKIP() << network.failure();
    // "vz" gets the lower index, so index order and name order differ.
    const std::string made = ip({"link", "add", "name", "vz", "index", "20", "address", "0a:1b:2c:3d:4e:5f", "type",
                                 "veth", "peer", "name", "va", "index", "30", "address", "02:05:0c:00:00:01"});
    if (!made.empty())
        GTEST_SKIP() << "cannot make veth interfaces here: " << made;
    ASSERT_LT(::if_nametoindex("vz"), ::if_nametoindex("va"));

    const auto entries = Tool::getMACAddressArray();
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(*entries, QList<QVariantMap>({entry("0a:1b:2c:3d:4e:5f"), entry("02:05:0c:00:00:01")}));
    EXPECT_EQ(Tool::getMACAddress(), QStringLiteral("0a:1b:2c:3d:4e:5f"));
    EXPECT_EQ(Tool::getMacAddressUpperStr(), QStringLiteral("0A1B2C3D4E5F"));
}

}  // namespace
