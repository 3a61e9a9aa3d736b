#pragma once
// The one place a violated internal invariant ends the program. Layers above
// install a hook (the engine routes it to its logging and panic handler); the
// hook runs first, and if it returns the process aborts. A hook may throw to
// unwind instead (tests do).
#include <functional>
#include <string_view>

namespace kelva_base {

using PanicHook = std::function<void(std::string_view message)>;

// Installs `hook` and returns the previous one (empty when none was set).
PanicHook set_panic_hook(PanicHook hook);
bool has_panic_hook();

// Without a hook the message goes to standard error.
[[noreturn]] void panic(std::string_view message);

}  // namespace kelva_base
