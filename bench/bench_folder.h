// The benchmark's working folder: a geocoder file and the sibling tool's
// tables for a few thousand places, with a full co-occurrence matrix.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// The order of the geocoder file's lines against the variable numbers: real
// geocoder output follows the user's list of addresses, not the variables.
enum class GeocoderOrder { Shuffled, Variable };

struct BenchSize {
    int places = 2000;      // one variable per place: the matrix is places x places
    double density = 0.01;  // share of place pairs with a co-occurrence above 0
    GeocoderOrder order = GeocoderOrder::Shuffled;
    unsigned seed = 20240315;
};

struct InputFile {
    std::string name;
    std::uintmax_t bytes = 0;
};

struct BenchFolder {
    long linkedPairs = 0;     // cells above 0 in the matrix's upper triangle
    long countryRecords = 0;  // records of "vq1.dbf"
    std::vector<InputFile> inputs;
    std::uintmax_t inputBytes() const;
};

// Writes "geo.txt", "words.dbf", "words2.dbf", "vq1.dbf" and "coocc.dbf"
// into the folder (created when missing).
BenchFolder writeBenchFolder(const std::filesystem::path& folder, const BenchSize& size);

// The tables among the inputs, which the reference converts.
std::vector<std::string> inputTables();

}  // namespace bench
