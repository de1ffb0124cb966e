// The fixed-column text import on any bytes.
#include "import_fuzz.h"
#include "platform/fixed_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    norvel::fuzz::importInput(data, size, [](norvel::WorkArea& area, std::string_view file) {
        norvel::appendFromFixed(area, file);
    });
    return 0;
}
