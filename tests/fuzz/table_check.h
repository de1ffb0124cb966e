// Checks the fuzz targets share: every field of every record read, and a
// table written back read anew with the same records.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

namespace norvel::fuzz {

// Reads every field of every record in the area's order, and the deletion
// marks; numbers are formatted as the run formats them.
void readEveryField(WorkArea& area);

// The bytes of every record, mark byte first.
std::vector<std::string> recordsOf(const Table& table);

// Aborts unless the file, read anew, has exactly these records.
void expectFileHolds(const std::string& fileName, const std::vector<std::string>& records);

}  // namespace norvel::fuzz
