#pragma once

#include "models/app_config.h"

namespace velmora::test {

// Every field away from its default, so a report that resets or drops one shows.
AppConfig unusualConfig();

}  // namespace velmora::test
