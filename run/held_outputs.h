// Outputs that no later phase reads, held back from their places until the
// run ends. Each is written whole as it is made and the disk starts taking
// it at once; at the end every one is flushed and renamed over its earlier
// file, in the order made. Waiting for the disk then overlaps the rest of the
// run instead of holding up each phase; a run that is cut off leaves the
// earlier outputs as they were (its temporary files go with the next run).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/status.h"
#include "run/formats/finishing_copy.h"

namespace norvel {

class HeldOutputs {
public:
    // Off, each output takes its place as soon as it is made.
    void setHolding(bool on) { holding_ = on; }
    bool holding() const { return holding_; }

    // A copy whose writing has ended, to be put in place later (after any
    // earlier version of the same output).
    void hold(std::string output, std::unique_ptr<FinishingCopy> copy);
    // Puts every held output in its place, in the order held, then hands
    // each result to `report`; nothing is held afterwards.
    void putInPlace(const std::function<void(std::string_view output, const Status& put)>& report);

private:
    bool holding_ = false;
    std::vector<std::pair<std::string, std::unique_ptr<FinishingCopy>>> held_;
};

}  // namespace norvel
