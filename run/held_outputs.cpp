#include "run/held_outputs.h"

namespace norvel {

void HeldOutputs::hold(std::string output, std::unique_ptr<FinishingCopy> copy) {
    held_.emplace_back(std::move(output), std::move(copy));
}

void HeldOutputs::putInPlace(
    const std::function<void(std::string_view output, const Status& put)>& report) {
    std::vector<std::pair<std::string, std::unique_ptr<FinishingCopy>>> held;
    held.swap(held_);
    // Every output is put in place before any report, since a report may
    // end the run.
    std::vector<Status> put;
    put.reserve(held.size());
    for (auto& entry : held) {
        put.push_back(entry.second->commit());
        entry.second.reset();
    }
    for (std::size_t i = 0; i < held.size(); ++i) report(held[i].first, put[i]);
}

}  // namespace norvel
