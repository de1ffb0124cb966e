/*
 * Holds the one list of files the run writes, each with its role and when it is written, and
 * answers lookups by exact name over it. runFiles exposes the whole list for callers that walk it,
 * such as the leftover sweep. findRunFile scans it in order and returns a pointer into the static
 * array, which stays valid for the program's life. isHeldOutput builds on that lookup.
 */
#include "run/run_files.h"

#include <array>

namespace norvel {

namespace {

using enum RunFileRole;

// Entries given no when take the Always default of RunFile; the entries are grouped by role only
// for reading.
constexpr std::array kRunFiles = {
    RunFile{kMatrixTable, ChangedInput, RunFileWhen::IfChanged},
    RunFile{kWordTable, ChangedInput, RunFileWhen::IfChanged},
    RunFile{kCountryTable, ChangedInput, RunFileWhen::IfChanged},

    RunFile{kPlaceTable, Table},
    RunFile{kGpsRowTable, Table},
    RunFile{kCityTable, Table},

    RunFile{kCityIndex, Index},
    RunFile{kCountryIndex, Index},
    RunFile{kCountry2Index, Index},
    RunFile{kDescIndex, Index},
    RunFile{kVarnameIndex, Index},
    RunFile{kPlaceWordIndex, Index},
    RunFile{kWordIndex, Index},

    RunFile{kGpsInputFile, Output},

    RunFile{kMatrixExport, HeldOutput, RunFileWhen::WithMatrix},
    RunFile{kCitiesOverlay, HeldOutput, RunFileWhen::WithMatrix},
    RunFile{kCities2Overlay, HeldOutput, RunFileWhen::WithMatrix},
    RunFile{kNetworkOverlay, HeldOutput, RunFileWhen::WithMatrix},
    RunFile{kPajekNetwork, HeldOutput},
    RunFile{kVosviewerNetwork, HeldOutput},
    RunFile{kPlaceExport, HeldOutput},
    RunFile{kPercentileMap, HeldOutput},
    RunFile{kChiSquareMap, HeldOutput},
    RunFile{kI3MapFile, HeldOutput},
    RunFile{kRi3rMapFile, HeldOutput},
    RunFile{kI3PerPublicationMapFile, HeldOutput},
    RunFile{kR6MapFile, HeldOutput},
    RunFile{kR6PerNMapFile, HeldOutput},

    RunFile{kUnconnectedCount, CapturedOutput, RunFileWhen::WithMatrix},
    RunFile{kChiSquareReport, CapturedOutput},
    RunFile{kLocationList, CapturedOutput},

    RunFile{kStructureTable, WorkingFile},
    RunFile{kGeocoderCopy, WorkingFile},
    RunFile{kGpsInputCopy, WorkingFile},
    RunFile{kCaptureFile, WorkingFile},
};

}  // namespace

std::span<const RunFile> runFiles() { return kRunFiles; }

// Whole names are compared byte for byte, so a name that differs in case or carries a path is not
// found.
const RunFile* findRunFile(std::string_view name) {
    for (const RunFile& file : kRunFiles) {
        if (file.name == name) return &file;
    }
    return nullptr;
}

// A name that is not in the list counts as not held.
bool isHeldOutput(std::string_view name) {
    const RunFile* file = findRunFile(name);
    return file && file->role == HeldOutput;
}

}  // namespace norvel
