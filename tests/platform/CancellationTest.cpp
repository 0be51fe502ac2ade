// Cancelling work whose children run under a cancellation scope: the shell and what it started end.
#include "platform/system/Cancellation.h"
#include "platform/system/Process.h"

#include "support/TemporaryFolder.h"

#include <QFile>
#include <QTest>

#include <future>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class CancellationTest : public testsupport::TemporaryFolderTest {
protected:
    // A shell that marks its start in a file, then waits for a grandchild that holds the output
    // pipe: the run ends only when both are gone.
    [[nodiscard]] platform::ProcessRequest longShell() const
    {
        platform::ProcessRequest request;
        request.program = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"),
                             QStringLiteral("echo > '%1'; sleep 600; echo never").arg(startedMark())};
        return request;
    }

    [[nodiscard]] QString startedMark() const { return pathOf(QStringLiteral("started")); }
};

TEST_F(CancellationTest, EndsTheChildAndItsChildren)
{
    platform::Cancellation cancellation;
    std::future<platform::ProcessRun> run = std::async(std::launch::async, [&] {
        const platform::CancellationScope scope(cancellation);
        return platform::runProcess(longShell());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(startedMark()); }, 60000));
    cancellation.cancel();
    // A hang guard only: the run ends as soon as the group is gone.
    ASSERT_EQ(run.wait_for(60s), std::future_status::ready);
    const platform::ProcessRun finished = run.get();
    EXPECT_TRUE(finished.status.ok()) << finished.status.message.toStdString();
    EXPECT_FALSE(finished.output.exitCode.has_value());  // ended by a signal
    EXPECT_FALSE(finished.output.standardOutput.contains("never"));
    EXPECT_TRUE(cancellation.isCancelled());
}

TEST_F(CancellationTest, StartsNothingOnceCancelled)
{
    platform::Cancellation cancellation;
    cancellation.cancel();
    const platform::CancellationScope scope(cancellation);
    const platform::ProcessRun run = platform::runProcess(longShell());
    EXPECT_EQ(run.status.error, ECANCELED);
    EXPECT_FALSE(QFile::exists(startedMark()));
}

TEST_F(CancellationTest, ACommittedRunIsNotCancelled)
{
    platform::Cancellation cancellation;
    ASSERT_TRUE(cancellation.commit());
    cancellation.cancel();
    EXPECT_FALSE(cancellation.isCancelled());

    platform::Cancellation cancelledFirst;
    cancelledFirst.cancel();
    EXPECT_FALSE(cancelledFirst.commit());
}

TEST_F(CancellationTest, ScopesNestAndEnd)
{
    platform::Cancellation outer;
    platform::Cancellation inner;
    EXPECT_EQ(platform::CancellationScope::current(), nullptr);
    {
        const platform::CancellationScope outerScope(outer);
        {
            const platform::CancellationScope innerScope(inner);
            EXPECT_EQ(platform::CancellationScope::current(), &inner);
        }
        EXPECT_EQ(platform::CancellationScope::current(), &outer);
    }
    EXPECT_EQ(platform::CancellationScope::current(), nullptr);
}

}  // namespace
