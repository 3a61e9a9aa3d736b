#include "engine/gpu/context.hpp"

#include "engine/gpu/resources.hpp"
#include "engine/log.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace kelva_engine::gpu {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace {
constexpr std::string_view target = "kelva_engine::gpu";
constexpr const char* validation_layer = "VK_LAYER_KHRONOS_validation";

AdapterType type_of(VkPhysicalDeviceType t) {
    switch (t) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return AdapterType::Discrete;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return AdapterType::Integrated;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return AdapterType::Virtual;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return AdapterType::Cpu;
    default: return AdapterType::Other;
    }
}
#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds keep every library loaded now (the Vulkan driver and layers among them)
// until exit: the loader would unload them with the instance, and the leak checker could then
// no longer tell their allocations from ours.
void keep_libraries_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void keep_libraries_loaded() {}
#endif
}  // namespace

std::string_view adapter_type_name(AdapterType type) {
    switch (type) {
    case AdapterType::Discrete: return "DiscreteGpu";
    case AdapterType::Integrated: return "IntegratedGpu";
    case AdapterType::Virtual: return "VirtualGpu";
    case AdapterType::Other: return "Other";
    case AdapterType::Cpu: return "Cpu";
    }
    return "Other";
}

Status check(VkResult result, std::string_view what) {
    if (result == VK_SUCCESS) return {};
    return Error(fmt::format("{} failed (VkResult {})", what, int(result)));
}

VKAPI_ATTR VkBool32 VKAPI_CALL Context::on_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
    auto* self = static_cast<Context*>(user);
    std::string text = data && data->pMessage ? data->pMessage : "(no text)";
    {
        std::lock_guard lock(self->messages_mutex_);
        self->messages_.push_back(text);
    }
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)
        log_error(target, "validation: {}", text);
    else
        log_warn(target, "validation: {}", text);
    return VK_FALSE;
}

std::vector<std::string> Context::take_validation_messages() {
    std::lock_guard lock(messages_mutex_);
    return std::exchange(messages_, {});
}

static bool device_has_extension(VkPhysicalDevice device, std::string_view name) {
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> all(count);
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, all.data());
    return std::any_of(all.begin(), all.end(), [&](const VkExtensionProperties& e) { return name == e.extensionName; });
}

Result<std::unique_ptr<Context>> Context::create(const ContextOptions& options) {
    std::unique_ptr<Context> ctx(new Context());

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "kelva";
    app.pEngineName = "kelva";
    app.apiVersion = VK_API_VERSION_1_3;

    std::vector<const char*> extensions;
    for (auto& e : options.instance_extensions) extensions.push_back(e.c_str());
    std::vector<const char*> layers;
    VkValidationFeaturesEXT features{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
    VkValidationFeatureEnableEXT enables[] = {VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT};
    VkDebugUtilsMessengerCreateInfoEXT messenger{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messenger.pfnUserCallback = &Context::on_message;
    messenger.pUserData = ctx.get();
    if (options.validation) {
        uint32_t count = 0;
        vkEnumerateInstanceLayerProperties(&count, nullptr);
        std::vector<VkLayerProperties> available(count);
        vkEnumerateInstanceLayerProperties(&count, available.data());
        bool found = std::any_of(available.begin(), available.end(),
                                 [](auto& l) { return std::strcmp(l.layerName, validation_layer) == 0; });
        if (!found) return Error("the Vulkan validation layer is not installed");
        layers.push_back(validation_layer);
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
        features.enabledValidationFeatureCount = 1;
        features.pEnabledValidationFeatures = enables;
        features.pNext = &messenger;
    }
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    info.enabledLayerCount = uint32_t(layers.size());
    info.ppEnabledLayerNames = layers.data();
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (options.validation) info.pNext = &features;
    if (VkResult r = vkCreateInstance(&info, nullptr, &ctx->instance_); r != VK_SUCCESS)
        return Error(fmt::format("no Vulkan 1.3 instance could be created (VkResult {})", int(r)));
    if (options.validation) {
        auto make = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(ctx->instance_, "vkCreateDebugUtilsMessengerEXT"));
        if (make) make(ctx->instance_, &messenger, nullptr, &ctx->messenger_);
    }

    // Adapter: the most preferred kind that offers Vulkan 1.3 and a graphics queue.
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(ctx->instance_, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(ctx->instance_, &count, devices.data());
    int best_rank = 1 << 30;
    for (VkPhysicalDevice d : devices) {
        VkPhysicalDeviceProperties p;
        vkGetPhysicalDeviceProperties(d, &p);
        if (p.apiVersion < VK_API_VERSION_1_3) continue;
        uint32_t families = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(d, &families, nullptr);
        std::vector<VkQueueFamilyProperties> props(families);
        vkGetPhysicalDeviceQueueFamilyProperties(d, &families, props.data());
        for (uint32_t f = 0; f < families; ++f) {
            if (!(props[f].queueFlags & VK_QUEUE_GRAPHICS_BIT)) continue;
            int rank = int(type_of(p.deviceType));
            if (rank < best_rank) {
                best_rank = rank;
                ctx->physical_ = d;
                ctx->queue_family_ = f;
                ctx->properties_ = p;
            }
            break;
        }
    }
    if (!ctx->physical_) return Error("no Vulkan 1.3 device with a graphics queue was found");
    ctx->adapter_ = {ctx->properties_.deviceName, type_of(ctx->properties_.deviceType), ctx->properties_.apiVersion};
    log_info(target, "adapter: {} ({})", ctx->adapter_.name, adapter_type_name(ctx->adapter_.type));

    VkPhysicalDeviceFeatures supported{};
    vkGetPhysicalDeviceFeatures(ctx->physical_, &supported);
    VkPhysicalDeviceVulkan13Features supported13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceFeatures2 supported2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    supported2.pNext = &supported13;
    vkGetPhysicalDeviceFeatures2(ctx->physical_, &supported2);
    if (!supported13.synchronization2)
        return Error(fmt::format("the Vulkan device {} lacks synchronization2", ctx->adapter_.name));
    ctx->anisotropy_ = supported.samplerAnisotropy;

    VkPhysicalDeviceVulkan13Features enable13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    enable13.synchronization2 = VK_TRUE;
    VkPhysicalDeviceFeatures2 enable{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    enable.pNext = &enable13;
    enable.features.samplerAnisotropy = supported.samplerAnisotropy;
    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = ctx->queue_family_;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    std::vector<const char*> device_extensions;
    if (options.swapchain) device_extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    VkPhysicalDeviceRasterizationOrderAttachmentAccessFeaturesEXT order{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RASTERIZATION_ORDER_ATTACHMENT_ACCESS_FEATURES_EXT};
    if (options.rasterization_order && device_has_extension(ctx->physical_, VK_EXT_RASTERIZATION_ORDER_ATTACHMENT_ACCESS_EXTENSION_NAME)) {
        VkPhysicalDeviceFeatures2 query{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
        query.pNext = &order;
        vkGetPhysicalDeviceFeatures2(ctx->physical_, &query);
        if (order.rasterizationOrderColorAttachmentAccess) {
            order = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RASTERIZATION_ORDER_ATTACHMENT_ACCESS_FEATURES_EXT};
            order.rasterizationOrderColorAttachmentAccess = VK_TRUE;
            enable13.pNext = &order;
            device_extensions.push_back(VK_EXT_RASTERIZATION_ORDER_ATTACHMENT_ACCESS_EXTENSION_NAME);
            ctx->rasterization_order_ = true;
        }
    }
    VkDeviceCreateInfo dinfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    dinfo.pNext = &enable;
    dinfo.queueCreateInfoCount = 1;
    dinfo.pQueueCreateInfos = &queue;
    dinfo.enabledExtensionCount = uint32_t(device_extensions.size());
    dinfo.ppEnabledExtensionNames = device_extensions.data();
    KELVA_TRY(check(vkCreateDevice(ctx->physical_, &dinfo, nullptr, &ctx->device_), "vkCreateDevice"));
    vkGetDeviceQueue(ctx->device_, ctx->queue_family_, 0, &ctx->queue_);
    keep_libraries_loaded();

    ctx->allocator_ = std::make_unique<Allocator>(ctx->physical_, ctx->device_);
    ctx->samplers_ = std::make_unique<SamplerCache>(*ctx);

    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool.queueFamilyIndex = ctx->queue_family_;
    pool.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    KELVA_TRY(check(vkCreateCommandPool(ctx->device_, &pool, nullptr, &ctx->once_pool_), "vkCreateCommandPool"));
    for (Slot& s : ctx->slots_) {
        KELVA_TRY(check(vkCreateCommandPool(ctx->device_, &pool, nullptr, &s.pool), "vkCreateCommandPool"));
        VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        alloc.commandPool = s.pool;
        alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        alloc.commandBufferCount = 1;
        KELVA_TRY(check(vkAllocateCommandBuffers(ctx->device_, &alloc, &s.cmd), "vkAllocateCommandBuffers"));
        VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        KELVA_TRY(check(vkCreateFence(ctx->device_, &fence, nullptr, &s.fence), "vkCreateFence"));
    }
    return ctx;
}

Context::~Context() {
    if (device_) {
        wait_idle();
        samplers_.reset();
        for (Slot& s : slots_) {
            if (s.fence) vkDestroyFence(device_, s.fence, nullptr);
            if (s.pool) vkDestroyCommandPool(device_, s.pool, nullptr);
        }
        if (once_pool_) vkDestroyCommandPool(device_, once_pool_, nullptr);
        allocator_.reset();
        vkDestroyDevice(device_, nullptr);
    }
    if (messenger_) {
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance_, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy) destroy(instance_, messenger_, nullptr);
    }
    if (instance_) vkDestroyInstance(instance_, nullptr);
}

void Context::retire(Slot& slot) {
    if (slot.submitted) {
        vkWaitForFences(device_, 1, &slot.fence, VK_TRUE, UINT64_MAX);
        vkResetFences(device_, 1, &slot.fence);
        slot.submitted = false;
    }
    // Actions may defer further actions; those belong to the slot's next round.
    auto actions = std::exchange(slot.deferred, {});
    for (auto& a : actions) a();
}

VkCommandBuffer Context::begin_frame() {
    if (recording_) return slots_[current_].cmd;
    current_ = (current_ + 1) % frames_in_flight;
    Slot& s = slots_[current_];
    retire(s);
    vkResetCommandPool(device_, s.pool, 0);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(s.cmd, &begin);
    recording_ = true;
    return s.cmd;
}

Status Context::end_frame(VkSemaphore wait, VkSemaphore signal) {
    if (!recording_) return Error("end_frame without begin_frame");
    Slot& s = slots_[current_];
    recording_ = false;
    KELVA_TRY(check(vkEndCommandBuffer(s.cmd), "vkEndCommandBuffer"));
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &s.cmd;
    // Window images are drawn into, or copied into when the frame was drawn offscreen.
    VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT;
    if (wait) {
        submit.waitSemaphoreCount = 1;
        submit.pWaitSemaphores = &wait;
        submit.pWaitDstStageMask = &wait_stage;
    }
    if (signal) {
        submit.signalSemaphoreCount = 1;
        submit.pSignalSemaphores = &signal;
    }
    KELVA_TRY(check(vkQueueSubmit(queue_, 1, &submit, s.fence), "vkQueueSubmit"));
    s.submitted = true;
    ++frame_number_;
    return {};
}

void Context::defer(std::function<void()> action) {
    // Without any frame submitted or recording nothing can use the object: act at once.
    bool any = recording_;
    for (auto& s : slots_) any = any || s.submitted;
    if (!any) {
        action();
        return;
    }
    slots_[current_].deferred.push_back(std::move(action));
}

void Context::collect() {
    if (recording_) return;
    for (uint32_t i = 1; i <= frames_in_flight; ++i) {
        Slot& s = slots_[(current_ + i) % frames_in_flight];  // oldest first
        if (s.submitted && vkGetFenceStatus(device_, s.fence) != VK_SUCCESS) break;
        retire(s);
    }
}

void Context::wait_idle() {
    if (recording_) {
        vkEndCommandBuffer(slots_[current_].cmd);
        recording_ = false;
    }
    vkDeviceWaitIdle(device_);
    // Retiring may drop objects that defer again: repeat until nothing is left.
    for (int round = 0; round < 8; ++round) {
        bool any = false;
        for (uint32_t i = 1; i <= frames_in_flight; ++i) {
            Slot& s = slots_[(current_ + i) % frames_in_flight];
            any = any || !s.deferred.empty() || s.submitted;
            retire(s);
        }
        if (!any) break;
    }
}

Status Context::submit_now(const std::function<void(VkCommandBuffer)>& record) {
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = once_pool_;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    VkCommandBuffer cmd;
    KELVA_TRY(check(vkAllocateCommandBuffers(device_, &alloc, &cmd), "vkAllocateCommandBuffers"));
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cmd, &begin);
    record(cmd);
    vkEndCommandBuffer(cmd);
    VkFence fence;
    VkFenceCreateInfo finfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    Status status = check(vkCreateFence(device_, &finfo, nullptr, &fence), "vkCreateFence");
    if (status.ok()) {
        VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &cmd;
        status = check(vkQueueSubmit(queue_, 1, &submit, fence), "vkQueueSubmit");
        if (status.ok()) vkWaitForFences(device_, 1, &fence, VK_TRUE, UINT64_MAX);
        vkDestroyFence(device_, fence, nullptr);
    }
    vkFreeCommandBuffers(device_, once_pool_, 1, &cmd);
    return status;
}

}  // namespace kelva_engine::gpu
