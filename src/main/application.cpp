#include "main/run.hpp"

namespace kelva {

kelva_base::Status run_application(const Args&, const LaunchChoices&) {
    return kelva_base::Error("the interactive application is not available yet: this build has no application framework");
}

}  // namespace kelva
