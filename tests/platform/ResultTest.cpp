// Results that carry a value or the reason there is none.
#include "platform/system/Result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace {

TEST(Result, HoldsTheValueOrTheFailureThatSaysWhy)
{
    // A plain value converts to a Result without naming the type, and a Status does the same
    // below, so a function can return either one.
    const platform::Result<int> value = 7;
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(*value, 7);
    EXPECT_TRUE(value.status().ok());
    EXPECT_EQ(value.error(), 0);

    const platform::Result<int> failure = platform::Status::failure(ENOENT, QStringLiteral("open(/x): gone"));
    ASSERT_FALSE(failure);
    EXPECT_EQ(failure.error(), ENOENT);
    EXPECT_EQ(failure.status().message, QStringLiteral("open(/x): gone"));
    // The fallback is used only because there is no value.
    EXPECT_EQ(failure.valueOr(3), 3);
    EXPECT_FALSE(failure.toOptional().has_value());
}

TEST(Result, SuccessGivenInPlaceOfAValueStillReadsAsAFailure)
{
    // A success status brings no value, so the Result cannot count as ok. Its error becomes -1
    // rather than 0, which keeps a caller that looks only at error() from taking it for success.
    const platform::Result<QString> result = platform::Status::success();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error(), -1);
    EXPECT_FALSE(result.status().ok());
}

TEST(Result, VoidFormPassesAStatusOnAsItIs)
{
    const platform::Result<void> success = platform::Status::success();
    EXPECT_TRUE(success.ok());
    EXPECT_TRUE(platform::Result<void>().ok());

    const platform::Result<void> failure = platform::Status::failure(EACCES, QStringLiteral("rename(/y): denied"));
    EXPECT_FALSE(failure);
    EXPECT_EQ(failure.error(), EACCES);
    EXPECT_EQ(failure.status().message, QStringLiteral("rename(/y): denied"));
}

TEST(Result, MoveOnlyValueIsMovedOut)
{
    platform::Result<std::unique_ptr<int>> result = std::make_unique<int>(5);
    ASSERT_TRUE(result.ok());
    // The move comes before the dereference so that the value is taken from an expiring Result. A
    // unique_ptr cannot be copied out of it.
    const std::unique_ptr<int> taken = *std::move(result);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 5);
}

}  // namespace
