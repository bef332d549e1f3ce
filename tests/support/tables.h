#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tarnivo::test {

// Shows a case of a table by its `name` in failure messages; a file whose cases live in an
// unnamed namespace brings it in with `using test::operator<<`.
template <typename Case>
    requires requires(const Case& c) { c.name; }
std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

struct ByName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

} // namespace tarnivo::test
