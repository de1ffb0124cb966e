// The run's own context: the platform it stands on and the run-wide values
// that carry results from one phase to another.
#pragma once

#include <string_view>

#include "platform/channel.h"
#include "platform/console.h"
#include "platform/engine.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/number.h"
#include "platform/status.h"
#include "run/held_outputs.h"
#include "run/linked_pairs.h"

namespace norvel {

// Run-wide values that one phase leaves for a later one. The reset between
// the two halves of the run releases them all.
struct RunVariables {
    bool vcoocc = false;  // the co-occurrence matrix exists
    Number vcount2;       // waypoint rows coloured "orange"
    Number desc_tot;      // sum of desc over the city table
    Number i3f_tot;       // sum of i3f over the country table
    Number r6f_tot;       // sum of r6f over the country table
    Number sobs;          // sum of observed over the city table
    Number sdesc;         // sum of desc over the city table (I3 per publication)
    Status geocoderRead;  // why "geo.txt" could not be opened, if it could not
};

struct Run {
    // Every file call of the run (open, read, look at, create, write, flush,
    // rename, remove, ...) goes through `files`.
    Run(Console& screen, ErrorReporter& reporter, FileSystem& fileSystem, Clock clock = systemDate)
        : console(screen), errors(reporter), files(fileSystem), channel(screen, fileSystem),
          engine(reporter, fileSystem, std::move(clock)) {}

    Console& console;
    ErrorReporter& errors;
    FileSystem& files;
    Channel channel;
    Engine engine;
    RunVariables vars;
    LinkedPairs linkedPairs;  // the pair passes' shared finding
    HeldOutputs heldOutputs;  // outputs waiting for the end of the run
    // The step under way, named for a message on a fault that names no file
    // (memory that runs out); empty when unknown.
    std::string_view doing;

    // Closes every table, releases every run-wide variable and ends capture.
    void clearAll();
};

}  // namespace norvel
