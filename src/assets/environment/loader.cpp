#include "assets/environment/loader.hpp"

namespace kelva_assets::environment {

kelva_base::Result<Environment> EnvironmentLoader::load(std::string_view bytes) {
    auto environment = read_environment(bytes);
    if (!environment) return environment;
    // A document that does not read is never validated.
    if (auto valid = validate_environment(environment.value()); !valid) return std::move(valid).error();
    return environment;
}

}  // namespace kelva_assets::environment
