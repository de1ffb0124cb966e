// The body shared by the two text import targets: the first bytes of the
// input choose the fields of the table, the rest is the text file that is
// imported into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/engine.h"

namespace norvel::fuzz {

using Import = std::function<void(WorkArea& area, std::string_view fileName)>;
void importInput(const std::uint8_t* data, std::size_t size, const Import& import);

}  // namespace norvel::fuzz
