#include "run/held_outputs.h"

namespace norvel {

bool HeldOutputs::holds(std::string_view output) const {
    for (const auto& entry : held_) {
        if (entry.first == output) return true;
    }
    return false;
}

void HeldOutputs::hold(std::string output, std::unique_ptr<FinishingCopy> copy) {
    held_.emplace_back(std::move(output), std::move(copy));
}

void HeldOutputs::putInPlace(
    const std::function<void(std::string_view output, const Status& put)>& report) {
    std::vector<std::pair<std::string, std::unique_ptr<FinishingCopy>>> held;
    held.swap(held_);
    for (auto& [output, copy] : held) {
        const Status put = copy->commit();
        copy.reset();
        report(output, put);
    }
}

}  // namespace norvel
