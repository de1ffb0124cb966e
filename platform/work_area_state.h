// What a work area holds: its table, alias, record pointer, controlling
// index and relations. Private to the engine's sources.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace norvel {

struct WorkArea::State {
    std::shared_ptr<Table> table;
    std::string alias;
    long recordNumber = 0;                // 0 or outside 1..count: the end
    std::shared_ptr<TableIndex> order;   // the controlling index, if any
    bool found = false;                   // the last move was a seek that found
    std::vector<int> relations;           // areas that follow by record number
};

}  // namespace norvel
