#pragma once

// Tables of parameterised cases, each a struct with a `name`: gtest prints a case by its
// name and names each instance after it.
//
//     struct SkipCase { const char* name; ... };
//     using SkipTest = CaseTest<PlayerFixture, SkipCase>;
//     INSTANTIATE_TEST_SUITE_P(Cases, SkipTest, ::testing::Values(...), caseName);
//
// gtest finds PrintTo next to the case's type, so a file whose cases live in a namespace
// of their own says `using namedcases::PrintTo;` there.

#include "Printing.h"

#include <concepts>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace namedcases {

template <typename Case>
concept Named = requires(const Case& c) {
    {std::string(c.name)};
};

// Listed by name, not as a dump of bytes.
template <Named Case> void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

} // namespace namedcases

// Names each instance of a parameterised test after its case.
struct CaseName {
    template <typename Info> std::string operator()(const Info& info) const {
        return std::string(info.param.name);
    }
};
inline constexpr CaseName caseName;

template <typename Fixture, typename Case>
class CaseTest : public Fixture, public ::testing::WithParamInterface<Case> {};
