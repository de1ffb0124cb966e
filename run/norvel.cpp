#include "run/norvel.h"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <exception>
#include <functional>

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

void norvel(Run& run) {
    removeLeftoverTemporaryFiles(run);  // what an interrupted run left
    checkInputTables(run);            //    every input table checked before any change
    normaliseGeocoderOutput(run);     //  1 geo.txt -> geo2.txt
    prepareCooccurrenceMatrix(run);   //  2 co-occurrence flag, diagonal, coocc.txt
    prepareSiblingTables(run);        //  3 word, country and display tables; word counts
    createPlaceTable(run);            //  4 structure table and geo.dbf
    showHelpText(run);                //  5
    importPlaces(run);                //  6 geo2.txt -> one matched place per word
    if (run.vars.vcoocc) {
        writeCitiesOverlay(run);      //  7 cities.kml; word counts into count
        writeCities2Overlay(run);     //  8 cities2.kml
        writeNetworkOverlay(run);     //  9 network.kml
    }
    writeWaypointRows(run);           // 10 waypoint rows; country from the word
    if (run.vars.vcoocc) {
        writeTrackRows(run);          // 11 track rows and nonconn.txt
    }
    finishGpsInput(run);              // 12 inp_gps.txt
    writePajekNetwork(run);           // 13 cities.paj
    writeVosviewerNetwork(run);       // 14 vosview.net
    writePlaceExport(run);            // 15 rao.txt
    resetBetweenHalves(run);          // 16
    normaliseGpsInput(run);           // 17 inp_gps.txt -> inp2.txt
    importGpsRows(run);               // 18 lines.dbf
    createCityTable(run);             // 19 ucities.dbf
    parseWaypointRows(run);           // 20 one city record per waypoint row
    copyPlaceCountries(run);          // 21 country by record number
    mergeCities(run);                 // 22 one record per city and country
    rankCities(run);                  // 23 width and percrank
    writePercentileMap(run);          // 24 ucities.txt
    computeI3Sums(run);               // 25 observed, expected, percent, residual
    computeR6Sums(run);               // 26 observed6, expected6
    writeChiSquareReport(run);        // 27 inp_chsq.txt, chisq.txt
    runI3Test(run);                   // 28 zscore
    writeI3Map(run);                  // 29 ztest.txt, stata.txt
    runRi3rTest(run);                 // 30 zaverage
    writeRi3rMap(run);                // 31 ri3r.txt
    runI3PerPublicationTest(run);     // 32 zperc
    writeI3PerPublicationMap(run);    // 33 zperc.txt
    runR6Test(run);                   // 34 zscore6
    writeR6Map(run);                  // 35 ztest6.txt
    runR6PerNTest(run);               // 36 zaverage6
    writeR6PerNMap(run);              // 37 rr6r.txt
    endRun(run);                      // 38
}

namespace {

constexpr std::string_view kWorkingFolder = ".";

// A file system that keeps no locks (a network folder may refuse a lock on
// a folder) still lets the run work: it goes on unlocked, as it did before
// runs held their folders, rather than fail every run there.
void lockWorkingFolder(Run& run, FileHandle& lock) {
    const Status locked = run.files.lockFolder(kWorkingFolder, lock);
    if (locked.ok() || locked.errorNumber() != EWOULDBLOCK) return;
    reportFatal(run.errors, ErrorCode::FolderInUse,
                "another run is working in this folder; this run changes nothing", "working folder");
}

// A file system that cannot sync a folder (EINVAL, ENOTSUP) keeps its names
// by other means; any other failure may lose them.
void syncWorkingFolder(Run& run) {
    const Status synced = run.files.syncFolder(kWorkingFolder);
    if (synced.ok() || synced.errorNumber() == EINVAL || synced.errorNumber() == ENOTSUP) return;
    run.errors.report({ErrorCode::CannotWriteOutput,
                       "cannot sync the working folder: " + synced.reason() +
                           "; the names of the files written may not survive a power cut",
                       Severity::Recoverable, "working folder"});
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
        Run run(console, errors, files, std::move(clock));
        run.heldOutputs.setHolding(true);
        // A step ended by a reported error, or by a fault that is not one (of
        // the program itself or of the machine: memory), ends the run.
        const auto step = [&](const std::function<void()>& action, const char* whatEnds) {
            try {
                action();
            } catch (const RunEnded&) {
                status = ExitStatus::Ended;
            } catch (const std::exception& failure) {
                console.flush();  // what was printed comes first in a shared stream
                std::fprintf(stderr, "norvel: %s: %s\n", whatEnds, failure.what());
                status = ExitStatus::Ended;
            }
        };
        step([&] { lockWorkingFolder(run, folderLock); }, "the run ends");
        if (status != ExitStatus::Ended) step([&] { body(run); }, "the run ends");
        // Whatever ended the run, every table it created reaches the disk
        // before the process ends; an input changed in place stays as last
        // written, never with a step half done. A failure here can only be
        // reported, and a report that ends the run skips no later step.
        const char* const unwritten = "the tables cannot all be written";
        if (status == ExitStatus::Ended) {
            // A capture cut short is no file of the run: the earlier one stays.
            run.channel.dropCaptureFile();
            step([&] { run.engine.dropChangesToEarlierFiles(); }, unwritten);
        }
        step([&] { putHeldOutputsInPlace(run); }, unwritten);  // outputs made before any error are whole
        step([&] { run.clearAll(); }, unwritten);
        // The renamed files keep their names through a power cut.
        step([&] { syncWorkingFolder(run); }, unwritten);
    }
    errors.finish();
    console.finish();
    if (status == ExitStatus::Completed && errors.reportedCount() > 0) {
        status = ExitStatus::CompletedWithErrors;
    }
    return status;
}

}  // namespace norvel
