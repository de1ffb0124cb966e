// The comma-separated text import on any bytes.
#include "import_fuzz.h"
#include "platform/delimited_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    norvel::fuzz::importInput(data, size, norvel::appendFromDelimited);
    return 0;
}
