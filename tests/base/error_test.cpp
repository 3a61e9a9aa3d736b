// labels: base
#include "base/error.hpp"

#include <gtest/gtest.h>

#include "base/json.hpp"

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

TEST(Error, ChainedFormJoinsCausesOutermostFirst) {
    Error inner("disk full");
    Error outer = inner.context("cannot write slot 3").context("save failed");
    EXPECT_EQ(outer.message(), "save failed");
    EXPECT_EQ(outer.chained(), "save failed: cannot write slot 3: disk full");
    ASSERT_EQ(outer.causes().size(), 2u);
    EXPECT_EQ(outer.causes()[0], "cannot write slot 3");
    EXPECT_EQ(Error("alone").chained(), "alone");
}

TEST(Error, KindAndPositionSurviveContext) {
    const Error json = kelva_base::json::Error("expected `,` or `}`", 2, 9).to_error();
    EXPECT_EQ(json.message(), "expected `,` or `}` at line 2 column 9");
    EXPECT_EQ(json.position(), (kelva_base::Position{2, 9}));
    EXPECT_TRUE(json.kind().empty());
    EXPECT_FALSE(kelva_base::json::Error("EOF", 0, 0).to_error().position());

    const Error kinded("Parse error: bad header", "Parse", kelva_base::Position{4, 1}, {"bad header"});
    const Error outer = kinded.context("reading SYSTEM.INI");
    EXPECT_EQ(outer.message(), "reading SYSTEM.INI");
    EXPECT_EQ(outer.kind(), "Parse");
    EXPECT_EQ(outer.position(), (kelva_base::Position{4, 1}));
    EXPECT_EQ(outer.chained(), "reading SYSTEM.INI: Parse error: bad header: bad header");
    EXPECT_FALSE(Error("plain").position());
    EXPECT_NE(Error("x"), Error("x", "Parse", std::nullopt));
}

namespace {
Result<int> half(int v) {
    if (v % 2) return Error("odd value " + std::to_string(v));
    return v / 2;
}
Result<int> quarter(int v) {
    KELVA_TRY_ASSIGN(int h, half(v));
    return half(h);
}
Status check_even(int v) {
    KELVA_TRY(half(v));
    return {};
}
}  // namespace

TEST(Error, TryMacrosPropagateTheFirstFailure) {
    EXPECT_EQ(*quarter(8), 2);
    auto bad = quarter(6);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message(), "odd value 3");
    EXPECT_TRUE(check_even(4).ok());
    EXPECT_EQ(check_even(5).error().message(), "odd value 5");
    EXPECT_EQ(quarter(7).value_or(-1), -1);
}
