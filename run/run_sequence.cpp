/*
 * Carries out the spine's fixed steps: printing the help text, the reset between the two halves,
 * and the end of the run, which clears the city table's deletion marks before everything is
 * released. The reset and the end both rely on Run::clearAll for the release.
 */
#include "run/run_sequence.h"
#include "run/run_files.h"

#include <string>
#include <vector>

#include "run/web_addresses.h"
#include "run/work_areas.h"

namespace norvel {

const std::vector<std::string>& helpText() {
    // Built once, on the first call, from the address constants; an empty entry stands for a blank
    // line.
    static const std::vector<std::string> lines = {
        "This program reads an output file of " + std::string(web::kGeocoderPage) + ", ",
        "both in the Yahoo and Google formats, and produces a file cities.kml which ",
        "can be overlayed on Google Maps. The file cities.paj specifies an overlay ",
        "in Pajek. Inp_gps.txt can be read into the GPS Visualizer ",
        "at " + std::string(web::kMapInputPage) + ". ",
        "",
        "The input file should be named \"geo.txt\". ",
        "",
        "The program presumes that the files words.dbf and vq1.dbf were generated ",
        "in the same folder running plotrak.exe previously (see at ",
        std::string(web::kMakerSite) + std::string(web::kMakerMapsPath) +
            "). If coocc.dbf is present, this file",
        "is used for including the network data.",
        "",
    };
    return lines;
}

void showHelpText(Run& run) {
    run.channel.clearScreen();
    for (const std::string& line : helpText()) {
        // An empty entry prints a bare line break rather than an empty string.
        if (line.empty()) {
            run.channel.printLine();
        } else {
            run.channel.printLine(line);
        }
    }
    run.channel.clearScreen();
}

void resetBetweenHalves(Run& run) {
    run.channel.setConsoleOutput(true);
    run.clearAll();
}

void endRun(Run& run) {
    Engine& engine = run.engine;
    // Deleted records must be visible here, or the walk would skip the very records whose marks it
    // clears.
    engine.setShowDeleted(true);
    engine.selectArea(kStatisticsCityArea);
    engine.openTable(baseNameOf(kCityTable));
    WorkArea& cities = engine.current();
    cities.forEachRecord([&] { cities.recallRecord(); });
    run.clearAll();
}

}  // namespace norvel
