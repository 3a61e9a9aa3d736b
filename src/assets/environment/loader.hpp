#pragma once
// Turns a world's cached environment document into the `Environment` asset.
#include <string_view>

#include "assets/environment/records.hpp"
#include "base/error.hpp"

namespace kelva_assets::environment {

struct EnvironmentLoader {
    static constexpr std::string_view type_name = "kelva_assets::environment::EnvironmentLoader";
    static constexpr std::string_view extension = "environment";
    // Reads, then validates; a failure is the reader's or the validator's text alone.
    static kelva_base::Result<Environment> load(std::string_view bytes);
};

}  // namespace kelva_assets::environment
