// Rows of a parameterised test that carry their own name, which GoogleTest prints for the row and
// gives to the test instance that runs it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testsupport {

// The first member of a row struct that derives from it: `struct Row : NamedRow { ... }`, written
// as `Row{"Name", ...}`. A failure then shows the row by its name.
struct NamedRow {
    const char* name;
};

inline std::ostream& operator<<(std::ostream& stream, const NamedRow& row)
{
    return stream << row.name;
}

// INSTANTIATE_TEST_SUITE_P's name generator for such rows: each instance is named as its row.
struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return info.param.name;
    }
};

}  // namespace testsupport
