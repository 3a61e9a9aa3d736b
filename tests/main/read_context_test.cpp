// labels: launch
#include <gtest/gtest.h>

#include "app/local_state.hpp"
#include "main/read_context.hpp"

TEST(ReadContext, WrapsOnlyFailures) {
    using kelva_base::Error;
    using kelva_base::Result;
    auto ok = kelva::read_context::system_ini(Result<int>(3), "/g/SYSTEM.INI");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok, 3);
    auto missing = kelva::read_context::system_ini(Result<int>(Error("No such file or directory")), "/g/SYSTEM.INI");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "reading /g/SYSTEM.INI");
    EXPECT_EQ(missing.error().causes(), std::vector<std::string>{"No such file or directory"});
    auto audio = kelva::read_context::session_audio(Result<int>(Error("Permission denied")), "music/03.wav");
    EXPECT_EQ(audio.error().chained(), "session audio music/03.wav: Permission denied");
}
