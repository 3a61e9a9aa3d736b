// labels: render
#include "engine/gpu/swapchain.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kelva_engine::gpu;

TEST(PresentMode, ChoiceByPreferenceWithFifoAsTheFloor) {
    const VkPresentModeKHR F = VK_PRESENT_MODE_FIFO_KHR, R = VK_PRESENT_MODE_FIFO_RELAXED_KHR,
                           I = VK_PRESENT_MODE_IMMEDIATE_KHR, M = VK_PRESENT_MODE_MAILBOX_KHR;
    struct Case {
        PresentMode wanted;
        std::vector<VkPresentModeKHR> offered;
        VkPresentModeKHR mode;
        bool fell_back;
    };
    const Case cases[] = {
        {PresentMode::AutoVsync, {F, R, I, M}, R, false},
        {PresentMode::AutoVsync, {I, F}, F, false},
        {PresentMode::AutoNoVsync, {F, M, I}, I, false},
        {PresentMode::AutoNoVsync, {F, M}, M, false},
        {PresentMode::AutoNoVsync, {F}, F, false},
        {PresentMode::Mailbox, {F, M}, M, false},
        {PresentMode::Mailbox, {F, I}, F, true},
        {PresentMode::Immediate, {F}, F, true},
        {PresentMode::FifoRelaxed, {R, F}, R, false},
        {PresentMode::Fifo, {I, F}, F, false},
    };
    for (const Case& c : cases) {
        PresentChoice got = choose_present_mode(c.wanted, c.offered);
        EXPECT_EQ(got.mode, c.mode) << "wanted " << int(c.wanted);
        EXPECT_EQ(got.fell_back, c.fell_back) << "wanted " << int(c.wanted);
    }
}

}  // namespace
