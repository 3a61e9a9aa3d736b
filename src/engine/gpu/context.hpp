#pragma once
// The Vulkan device the renderer draws with: instance, adapter choice, one graphics queue,
// the memory sub-allocator, cached samplers and the two frames in flight.
//
//   auto ctx = Context::create({.validation = true});
//   VkCommandBuffer cmd = ctx->begin_frame();  ... record ...  ctx->end_frame();
//   ctx->defer([=] { vkDestroyX(...); });   // runs once every frame that could use it is done
#include "base/error.hpp"
#include "engine/gpu/memory.hpp"

#include <vulkan/vulkan.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelva_engine::gpu {

// In preference order: the first kind present wins.
enum class AdapterType { Discrete, Integrated, Virtual, Other, Cpu };
std::string_view adapter_type_name(AdapterType type);

struct AdapterInfo {
    std::string name;
    AdapterType type = AdapterType::Other;
    uint32_t api_version = 0;
};

struct ContextOptions {
    // Loads the validation layer with synchronisation checks; its messages are kept for
    // take_validation_messages().
    bool validation = false;
    // Instance extensions a window surface needs (empty when rendering offscreen only).
    std::vector<std::string> instance_extensions = {};
    bool swapchain = false;
    // Use ordered reads of colour attachments where the device has them (off: draws that read
    // the frame need order_input_reads between them).
    bool rasterization_order = true;
};

inline constexpr uint32_t frames_in_flight = 2;

class SamplerCache;

class Context {
public:
    static kelva_base::Result<std::unique_ptr<Context>> create(const ContextOptions& options);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    VkInstance instance() const { return instance_; }
    VkPhysicalDevice physical_device() const { return physical_; }
    VkDevice device() const { return device_; }
    VkQueue queue() const { return queue_; }
    uint32_t queue_family() const { return queue_family_; }
    const AdapterInfo& adapter() const { return adapter_; }
    const VkPhysicalDeviceProperties& properties() const { return properties_; }
    bool anisotropy_supported() const { return anisotropy_; }
    // Fragment reads of the colour attachment see earlier draws of the same pass in order.
    bool rasterization_order() const { return rasterization_order_; }
    Allocator& allocator() { return *allocator_; }
    SamplerCache& samplers() { return *samplers_; }

    // Validation messages seen since the last call (warnings and errors of every kind).
    std::vector<std::string> take_validation_messages();

    // Frames: begin waits until the slot's previous frame is done and runs what was deferred to it.
    VkCommandBuffer begin_frame();
    // `wait` (at colour output) and `signal` are optional semaphores of a presented frame.
    kelva_base::Status end_frame(VkSemaphore wait = VK_NULL_HANDLE, VkSemaphore signal = VK_NULL_HANDLE);
    // The frame slot being recorded (or last submitted): 0 .. frames_in_flight - 1.
    uint32_t frame_slot() const { return current_; }
    bool in_frame() const { return recording_; }
    uint64_t frame_number() const { return frame_number_; }

    // Runs `action` once the GPU can no longer be using anything the current (or last
    // submitted) frame recorded.
    void defer(std::function<void()> action);

    // Finishes checked-in frames without blocking; runs what was deferred to them.
    void collect();
    // Waits for the GPU and runs everything deferred.
    void wait_idle();

    // Records and runs a one-off command buffer, waiting for it (uploads, set-up).
    kelva_base::Status submit_now(const std::function<void(VkCommandBuffer)>& record);

private:
    Context() = default;
    struct Slot {
        VkCommandPool pool = VK_NULL_HANDLE;
        VkCommandBuffer cmd = VK_NULL_HANDLE;
        VkFence fence = VK_NULL_HANDLE;
        bool submitted = false;
        std::vector<std::function<void()>> deferred;
    };
    void retire(Slot& slot);
    static VKAPI_ATTR VkBool32 VKAPI_CALL on_message(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                     VkDebugUtilsMessageTypeFlagsEXT,
                                                     const VkDebugUtilsMessengerCallbackDataEXT*, void*);

    VkInstance instance_ = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
    VkPhysicalDevice physical_ = VK_NULL_HANDLE;
    VkDevice device_ = VK_NULL_HANDLE;
    VkQueue queue_ = VK_NULL_HANDLE;
    uint32_t queue_family_ = 0;
    AdapterInfo adapter_;
    VkPhysicalDeviceProperties properties_{};
    bool anisotropy_ = false;
    bool rasterization_order_ = false;
    std::unique_ptr<Allocator> allocator_;
    std::unique_ptr<SamplerCache> samplers_;
    std::array<Slot, frames_in_flight> slots_;
    uint32_t current_ = 0;
    bool recording_ = false;
    uint64_t frame_number_ = 0;
    VkCommandPool once_pool_ = VK_NULL_HANDLE;
    std::mutex messages_mutex_;
    std::vector<std::string> messages_;
};

// Fails with a message naming the call and the result code.
kelva_base::Status check(VkResult result, std::string_view what);

}  // namespace kelva_engine::gpu
