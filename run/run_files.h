// Every file the run writes, by name and by what it is to the run. The steps
// take their names from here, and the leftover sweep and the held outputs
// are derived from the list: a file the run starts to write is added here
// once, and its temporary versions are then swept like the others.
#pragma once

#include <span>
#include <string_view>

#include "run/formats/capture.h"

namespace norvel {

// What a written file is to the run.
enum class RunFileRole {
    ChangedInput,    // an input table the run changes in place
    Table,           // a table the run makes
    Index,           // an index file of a table
    Output,          // a text output that a later step reads
    HeldOutput,      // a text output no later step reads: put in place when the run ends
    CapturedOutput,  // a text output that takes the lines as the run prints them
    WorkingFile,     // a file the run makes for its own later steps
};

// When a completed run writes the file.
enum class RunFileWhen {
    Always,
    WithMatrix,  // only when the co-occurrence matrix "coocc.dbf" is there
    IfChanged,   // an input, only when the run changes it: one already as
                 // the run leaves it (after an earlier run) is not written
};

struct RunFile {
    std::string_view name;
    RunFileRole role;
    RunFileWhen when = RunFileWhen::Always;
};

// Inputs changed in place.
inline constexpr std::string_view kMatrixTable = "coocc.dbf";
inline constexpr std::string_view kWordTable = "words.dbf";
inline constexpr std::string_view kCountryTable = "vq1.dbf";
// An input only read.
inline constexpr std::string_view kDisplayTable = "words2.dbf";
// Tables.
inline constexpr std::string_view kPlaceTable = "geo.dbf";
inline constexpr std::string_view kGpsRowTable = "lines.dbf";
inline constexpr std::string_view kCityTable = "ucities.dbf";
// Index files.
inline constexpr std::string_view kCityIndex = "city.idx";
inline constexpr std::string_view kCountryIndex = "country.idx";
inline constexpr std::string_view kCountry2Index = "country2.idx";
inline constexpr std::string_view kDescIndex = "desc.idx";
inline constexpr std::string_view kVarnameIndex = "vvar.idx";
inline constexpr std::string_view kPlaceWordIndex = "word.idx";
inline constexpr std::string_view kWordIndex = "words.idx";
// Text outputs.
inline constexpr std::string_view kGpsInputFile = "inp_gps.txt";
inline constexpr std::string_view kMatrixExport = "coocc.txt";
inline constexpr std::string_view kCitiesOverlay = "cities.kml";
inline constexpr std::string_view kCities2Overlay = "cities2.kml";
inline constexpr std::string_view kNetworkOverlay = "network.kml";
inline constexpr std::string_view kPajekNetwork = "cities.paj";
inline constexpr std::string_view kVosviewerNetwork = "vosview.net";
inline constexpr std::string_view kPlaceExport = "rao.txt";
inline constexpr std::string_view kPercentileMap = "ucities.txt";
inline constexpr std::string_view kChiSquareMap = "inp_chsq.txt";
inline constexpr std::string_view kI3MapFile = "ztest.txt";
inline constexpr std::string_view kRi3rMapFile = "ri3r.txt";
inline constexpr std::string_view kI3PerPublicationMapFile = "zperc.txt";
inline constexpr std::string_view kR6MapFile = "ztest6.txt";
inline constexpr std::string_view kR6PerNMapFile = "rr6r.txt";
inline constexpr std::string_view kUnconnectedCount = "nonconn.txt";
inline constexpr std::string_view kChiSquareReport = "chisq.txt";
inline constexpr std::string_view kLocationList = "stata.txt";
// Working files (and kCaptureFile, "temp.txt").
inline constexpr std::string_view kStructureTable = "temp.dbf";
inline constexpr std::string_view kGeocoderCopy = "geo2.txt";
inline constexpr std::string_view kGpsInputCopy = "inp2.txt";

// A file's name without its extension: the name the engine takes for a
// table ("lines" for "lines.dbf") or an index ("desc" for "desc.idx").
constexpr std::string_view baseNameOf(std::string_view file) { return file.substr(0, file.rfind('.')); }

// Every file the run writes.
std::span<const RunFile> runFiles();
// The entry of a name the run writes, or nullptr.
const RunFile* findRunFile(std::string_view name);
// Whether the name is a text output that no later step reads.
bool isHeldOutput(std::string_view name);

}  // namespace norvel
