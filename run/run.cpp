/*
 * Returns the run to a fresh state: tables closed, shared values and pair findings released,
 * capture off.
 */
#include "run/run.h"

namespace norvel {

void Run::clearAll() {
    engine.closeAllTables();
    vars = RunVariables{};
    linkedPairs = LinkedPairs{};
    channel.setCapture(false);
    channel.openCaptureFile("");
}

}  // namespace norvel
