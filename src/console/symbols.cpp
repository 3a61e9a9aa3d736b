#include "console/symbols.hpp"

#include "console/values.hpp"
#include "engine/ecs.hpp"

namespace kelva_console {

kelva_base::Result<std::int32_t> parse_console_value(kelva_engine::World& world, std::string_view text,
                                                     std::vector<std::string>& warnings) {
    const Symbols* symbols = world.get_resource<Symbols>();
    if (!symbols) return values::parse_console_value(text, warnings, nullptr);
    const kelva_engine::SystemId id = symbols->lookup;
    const values::SymbolLookup lookup = [&world, id](const std::string& name) -> SymbolAnswer {
        auto ran = kelva_engine::run_system_with<SymbolAnswer>(world, id, std::string(name));
        if (!ran.ok()) return kelva_base::Error("console symbol lookup: " + ran.error().chained());
        return std::move(ran).value();
    };
    return values::parse_console_value(text, warnings, &lookup);
}

}  // namespace kelva_console
