#pragma once
// What F1 shows: what the panel's settings mean and which keys do what. The README and the man
// page say the same.

#include <string_view>

namespace tolvik {

std::string_view windowHelpText();

}  // namespace tolvik
