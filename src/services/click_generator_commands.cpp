#include "services/click_generator_commands.h"

namespace velmora {

// Out of line so the class has one home for its vtable and meta-object.
ClickGeneratorCommands::~ClickGeneratorCommands() = default;

}  // namespace velmora
