#include "run/norvel.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/rename_noting_files.h"
#include "platform/text.h"

#include "run/chisquare_report.h"
#include "run/city_import.h"
#include "run/city_merge.h"
#include "run/gps_input.h"
#include "run/input_checks.h"
#include "run/input_preparation.h"
#include "run/kml_overlays.h"
#include "run/leftovers.h"
#include "run/network_files.h"
#include "run/outputs.h"
#include "run/observed_expected.h"
#include "run/place_table.h"
#include "run/run_sequence.h"
#include "run/significance_maps.h"
#include "run/z_tests.h"

namespace norvel {

namespace {

// Notes the step, for a message on a fault that names no file (memory that
// runs out), and takes it.
void step(Run& run, std::string_view doing, void (*action)(Run&)) {
    run.doing = doing;
    action(run);
}

}  // namespace

void norvel(Run& run) {
    step(run, "removing what an interrupted run left", removeLeftoverTemporaryFiles);
    step(run, "checking the input tables", checkInputTables);  // before any change
    step(run, "step 1, geo.txt -> geo2.txt", normaliseGeocoderOutput);
    step(run, "step 2, the co-occurrence matrix and coocc.txt", prepareCooccurrenceMatrix);
    step(run, "step 3, the word, country and display tables; word counts", prepareSiblingTables);
    step(run, "step 4, the structure table and geo.dbf", createPlaceTable);
    step(run, "step 5, the help text", showHelpText);
    step(run, "step 6, geo2.txt -> one matched place per word", importPlaces);
    if (run.vars.vcoocc) {
        step(run, "step 7, cities.kml; word counts into count", writeCitiesOverlay);
        step(run, "step 8, cities2.kml", writeCities2Overlay);
        step(run, "step 9, network.kml", writeNetworkOverlay);
    }
    step(run, "step 10, the waypoint rows", writeWaypointRows);
    if (run.vars.vcoocc) {
        step(run, "step 11, the track rows and nonconn.txt", writeTrackRows);
    }
    step(run, "step 12, inp_gps.txt", finishGpsInput);
    step(run, "step 13, cities.paj", writePajekNetwork);
    step(run, "step 14, vosview.net", writeVosviewerNetwork);
    step(run, "step 15, rao.txt", writePlaceExport);
    step(run, "step 16, the reset between the halves", resetBetweenHalves);
    step(run, "step 17, inp_gps.txt -> inp2.txt", normaliseGpsInput);
    step(run, "step 18, lines.dbf", importGpsRows);
    step(run, "step 19, ucities.dbf", createCityTable);
    step(run, "step 20, one city record per waypoint row", parseWaypointRows);
    step(run, "step 21, the countries by record number", copyPlaceCountries);
    step(run, "step 22, one record per city and country", mergeCities);
    step(run, "step 23, width and percrank", rankCities);
    step(run, "step 24, ucities.txt", writePercentileMap);
    step(run, "step 25, observed, expected, percent and residual", computeI3Sums);
    step(run, "step 26, observed6 and expected6", computeR6Sums);
    step(run, "step 27, inp_chsq.txt and chisq.txt", writeChiSquareReport);
    step(run, "step 28, zscore", runI3Test);
    step(run, "step 29, ztest.txt and stata.txt", writeI3Map);
    step(run, "step 30, zaverage", runRi3rTest);
    step(run, "step 31, ri3r.txt", writeRi3rMap);
    step(run, "step 32, zperc", runI3PerPublicationTest);
    step(run, "step 33, zperc.txt", writeI3PerPublicationMap);
    step(run, "step 34, zscore6", runR6Test);
    step(run, "step 35, ztest6.txt", writeR6Map);
    step(run, "step 36, zaverage6", runR6PerNTest);
    step(run, "step 37, rr6r.txt", writeR6PerNMap);
    step(run, "step 38, the end of the run", endRun);
}

namespace {

constexpr std::string_view kWorkingFolder = ".";

// A lock the file system does not keep (a network folder may refuse a lock
// on a folder) still lets the run work: it goes on unlocked, as it did
// before runs held their folders, rather than fail every run there. A
// folder that cannot be opened for its lock (one that may be written but
// not listed), or a lock that fails for any other reason, could let another
// run work there unseen: the run ends before it changes anything.
void lockWorkingFolder(Run& run, FileHandle& lock) {
    const Status locked = run.files.lockFolder(kWorkingFolder, lock);
    if (locked.ok()) return;
    if (locked.action() == "lock") {
        const int reason = locked.errorNumber();
        if (reason == ENOLCK || reason == EOPNOTSUPP || reason == ENOTSUP) return;
        if (reason == EWOULDBLOCK) {
            reportFatal(run.errors, ErrorCode::FolderInUse,
                        "another run is working in this folder; this run changes nothing", "working folder");
        }
    }
    reportFatal(run.errors, ErrorCode::CannotLockFolder,
                "cannot lock the working folder " + inQuotes(shownPath(kWorkingFolder)) + ": " + locked.reason() +
                    "; this run changes nothing",
                "working folder");
}

// What tells one folder from another whatever name it comes by.
using FolderIdentity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

// Empty when the folder cannot be looked at.
std::optional<FolderIdentity> folderIdentity(Run& run, std::string_view folder) {
    FileInfo info;
    if (!run.files.lookup(folder, info).ok() || info.kind != FileKind::Folder) return std::nullopt;
    return FolderIdentity(info.identity.device, info.identity.inode);
}

struct SyncedFolder {
    std::string name;
    std::optional<FolderIdentity> identity;
};

// Each folder a file was renamed into is synced once, so that the names
// keep through a power cut; a run that renamed nothing syncs nothing. The
// working folder comes as "."; a link's target may lie in it, or in
// another folder, by other names ("../work", an absolute path): the
// folder's identity tells which names are one folder. A run that wrote only
// into the working folder looks at nothing. A file system that cannot sync
// a folder (EINVAL, ENOTSUP) keeps its names by other means; any other
// failure may lose them.
void syncRenamedFolders(Run& run, const std::vector<std::string>& renamedInto) {
    const bool onlyWorking = std::all_of(renamedInto.begin(), renamedInto.end(),
                                         [](const std::string& folder) { return folder == kWorkingFolder; });
    const std::optional<FolderIdentity> working = onlyWorking ? std::nullopt : folderIdentity(run, kWorkingFolder);
    std::vector<SyncedFolder> synced;
    for (const std::string& renamed : renamedInto) {
        SyncedFolder folder{renamed, std::nullopt};
        if (folder.name != kWorkingFolder) {
            folder.identity = folderIdentity(run, folder.name);
            if (folder.identity && folder.identity == working) folder = {std::string(kWorkingFolder), std::nullopt};
        }
        const bool done = std::any_of(synced.begin(), synced.end(), [&folder](const SyncedFolder& earlier) {
            return earlier.name == folder.name || (folder.identity && earlier.identity == folder.identity);
        });
        if (done) continue;
        synced.push_back(folder);
        const Status result = run.files.syncFolder(folder.name);
        if (result.ok() || result.errorNumber() == EINVAL || result.errorNumber() == ENOTSUP) continue;
        const bool isWorking = folder.name == kWorkingFolder;
        const std::string shown = shownPath(folder.name);
        run.errors.report({ErrorCode::CannotWriteOutput,
                           (isWorking ? std::string("cannot sync the working folder: ")
                                      : "cannot sync the folder " + inQuotes(shown) + ": ") +
                               result.reason() + "; the names of the files written " +
                               (isWorking ? "" : "there ") + "may not survive a power cut",
                           Severity::Recoverable, isWorking ? std::string("working folder") : shown});
    }
}

}  // namespace

ExitStatus runProcess(Console& console, ErrorReporter& errors, FileSystem& files, Clock clock,
                      const RunBody& body) {
    ExitStatus status = ExitStatus::Completed;
    {
        // Another run in the same folder would read this run's working files
        // and write over its outputs: only one at a time, and a second one
        // changes nothing. Held until everything of the run is written (the
        // run's context goes first); the system gives it back when the
        // process ends, however it ends.
        FileHandle folderLock;
        // Every call of the run passes through, and the folders it renamed
        // files into are the ones synced at the end.
        RenameNotingFiles noted(files);
        Run run(console, errors, noted, std::move(clock));
        run.heldOutputs.setHolding(true);
        // A step ended by a reported error, or by a fault that is not one (of
        // the program itself or of the machine: memory), ends the run. Memory
        // that runs out names no file: the step under way says where.
        const auto guarded = [&](std::string_view doing, auto&& action, const char* whatEnds) {
            run.doing = doing;
            try {
                action();
            } catch (const RunEnded&) {
                status = ExitStatus::Ended;
            } catch (const std::bad_alloc&) {
                console.flush();  // what was printed comes first in a shared stream
                if (run.doing.empty()) {
                    std::fprintf(stderr, "norvel: %s: out of memory\n", whatEnds);
                } else {
                    std::fprintf(stderr, "norvel: %s: out of memory (%.*s)\n", whatEnds,
                                 static_cast<int>(run.doing.size()), run.doing.data());
                }
                status = ExitStatus::Ended;
            } catch (const std::exception& failure) {
                console.flush();
                std::fprintf(stderr, "norvel: %s: %s\n", whatEnds, failure.what());
                status = ExitStatus::Ended;
            }
        };
        const char* const ends = "the run ends";
        guarded("locking the working folder", [&] { lockWorkingFolder(run, folderLock); }, ends);
        // The body names its steps as it takes them.
        if (status != ExitStatus::Ended) guarded("", [&] { body(run); }, ends);
        // Whatever ended the run, every table it created reaches the disk
        // before the process ends; an input changed in place stays as last
        // written, never with a step half done. A failure here can only be
        // reported, and a report that ends the run skips no later step.
        const char* const unwritten = "the tables cannot all be written";
        if (status == ExitStatus::Ended) {
            // A capture cut short is no file of the run: the earlier one stays.
            run.channel.dropCaptureFile();
            guarded("putting back the inputs", [&] { run.engine.dropChangesToEarlierFiles(); }, unwritten);
        }
        // Outputs made before any error are whole.
        guarded("putting the held outputs in place", [&] { putHeldOutputsInPlace(run); }, unwritten);
        guarded("closing the tables", [&] { run.clearAll(); }, unwritten);
        guarded("syncing the folders", [&] { syncRenamedFolders(run, noted.renamedInto()); }, unwritten);
    }
    errors.finish();
    console.finish();
    if (status == ExitStatus::Completed && errors.reportedCount() > 0) {
        status = ExitStatus::CompletedWithErrors;
    }
    return status;
}

}  // namespace norvel
