#pragma once

// The radio group the configurators share.
#include "platform/widgets/radio_group.h"

namespace kxcfg {
using platform::RadioGroup;
} // namespace kxcfg
