// Places are named City0001.. in 40 countries; every 25th is written the
// US way ("City0025, MA, United States"). The geocoder file lists them in
// variable order or shuffled against it; it also holds
// repeated places, places that match nothing and places at (0, 0), so that
// the import's filters have work. Each place has 1 to 30 country-table
// records, and its matrix column holds a symmetric share of linked pairs
// with small co-occurrence counts.
#include "bench/bench_folder.h"

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>
#include <stdexcept>

#include "bench/dbf_writer.h"

namespace bench {

namespace {

struct PlaceText {
    std::string display;  // as the display table and the geocoder hold it
    std::string key;      // upper case, as the word table's key
};

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

PlaceText placeText(int place) {
    char city[16];
    std::snprintf(city, sizeof city, "City%04d", place);
    char country[16];
    std::snprintf(country, sizeof country, "Country%02d", (place * 7) % 40 + 1);
    const std::string display =
        place % 25 == 0 ? std::string(city) + ", MA, United States" : std::string(city) + ", " + country;
    return {display, upper(display)};
}

std::string varname(int place) { return "V" + std::to_string(place); }

// The place on each line of the geocoder file, 1-based by line.
std::vector<int> geocoderOrder(const BenchSize& size) {
    std::vector<int> order(static_cast<std::size_t>(size.places) + 1, 0);
    std::iota(order.begin() + 1, order.end(), 0 + 1);
    if (size.order == GeocoderOrder::Shuffled) {
        // A generator of its own: the tables are the same in either order.
        std::mt19937 random(size.seed + 1);
        std::shuffle(order.begin() + 1, order.end(), random);
    }
    return order;
}

void writeGeocoderFile(const std::filesystem::path& file, const BenchSize& size,
                       std::mt19937& random) {
    const std::vector<int> order = geocoderOrder(size);
    std::ofstream out(file, std::ios::binary);
    std::uniform_real_distribution<double> latitude(-55, 70), longitude(-180, 180);
    out << "latitude,longitude,name,desc,color\n";
    char line[160];
    for (int n = 1; n <= size.places; ++n) {
        std::snprintf(line, sizeof line, "%.5f,%.5f,\"%s\",,\n", latitude(random), longitude(random),
                      placeText(order[static_cast<std::size_t>(n)]).display.c_str());
        out << line;
        if (n % 40 == 0) {  // a place geocoded again, and one that matches nothing
            std::snprintf(line, sizeof line, "%.5f,%.5f,\"%s\",,\n", latitude(random),
                          longitude(random),
                          placeText(order[static_cast<std::size_t>(n / 2)]).display.c_str());
            out << line << "12.5,4.25,\"Nowhere " << n << ", Atlantis\",,\n";
            out << "0,0,\"Null Island\",,\n";
        }
    }
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void finish(DbfWriter& table, const std::filesystem::path& file) {
    if (!table.finish()) throw std::runtime_error("cannot write " + file.string());
}

// Each place's number of country-table records.
std::vector<int> writeCountryTable(const std::filesystem::path& file, int places,
                                   std::mt19937& random, long& records) {
    std::uniform_int_distribution<int> perPlace(1, 30);
    std::uniform_real_distribution<double> indicator(0, 10);
    std::vector<int> counts(static_cast<std::size_t>(places) + 1);
    records = 0;
    for (int place = 1; place <= places; ++place) {
        counts[static_cast<std::size_t>(place)] = perPlace(random);
        records += counts[static_cast<std::size_t>(place)];
    }
    DbfWriter table(file.string(),
                    {{"COUNTRY", 'C', 80}, {"COUNTRY2", 'C', 80}, {"I3F", 'N', 10, 2}, {"R6F", 'N', 10, 2}},
                    records);
    for (int place = 1; place <= places; ++place) {
        // Mixed case, as plotrak leaves it; the run upper-cases the keys.
        const std::string text = placeText(place).display;
        for (int r = 0; r < counts[static_cast<std::size_t>(place)]; ++r) {
            table.blankRecord();
            table.setText(0, text);
            table.setText(1, text);
            table.setNumber(2, indicator(random));
            table.setNumber(3, indicator(random) / 2);
            table.writeRecord();
        }
    }
    finish(table, file);
    return counts;
}

void writeWordTables(const std::filesystem::path& folder, int places) {
    DbfWriter words((folder / "words.dbf").string(),
                    {{"WORD", 'C', 80}, {"WORDCOUNT", 'N', 6}, {"VARNAME", 'C', 10}}, places);
    DbfWriter display((folder / "words2.dbf").string(), {{"VARNAME", 'C', 10}, {"WORD", 'C', 80}},
                      places);
    for (int place = 1; place <= places; ++place) {
        const PlaceText text = placeText(place);
        words.blankRecord();
        words.setText(0, text.key);
        words.setNumber(1, 0);
        words.setText(2, varname(place));
        words.writeRecord();
        display.blankRecord();
        display.setText(0, varname(place));
        display.setText(1, text.display);
        display.writeRecord();
    }
    finish(words, folder / "words.dbf");
    finish(display, folder / "words2.dbf");
}

// A symmetric matrix; the diagonal holds each place's record count, which
// phase 2 sets to 0.
long writeMatrix(const std::filesystem::path& file, int places, double density,
                 const std::vector<int>& diagonal, std::mt19937& random) {
    const auto n = static_cast<std::size_t>(places);
    std::vector<std::uint16_t> cells(n * n, 0);
    std::bernoulli_distribution linked(density);
    std::geometric_distribution<int> count(0.3);
    long pairs = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cells[i * n + i] = static_cast<std::uint16_t>(diagonal[i + 1]);
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!linked(random)) continue;
            const auto value = static_cast<std::uint16_t>(std::min(1 + count(random), 999));
            cells[i * n + j] = cells[j * n + i] = value;
            ++pairs;
        }
    }
    std::vector<DbfField> fields;
    for (int place = 1; place <= places; ++place) fields.push_back({varname(place), 'N', 4, 0});
    DbfWriter matrix(file.string(), fields, places);
    for (std::size_t row = 0; row < n; ++row) {
        matrix.blankRecord();
        for (std::size_t column = 0; column < n; ++column) {
            matrix.setNumber(static_cast<int>(column), cells[row * n + column]);
        }
        matrix.writeRecord();
    }
    finish(matrix, file);
    return pairs;
}

}  // namespace

std::uintmax_t BenchFolder::inputBytes() const {
    std::uintmax_t total = 0;
    for (const InputFile& input : inputs) total += input.bytes;
    return total;
}

std::vector<std::string> inputTables() { return {"coocc", "vq1", "words", "words2"}; }

BenchFolder writeBenchFolder(const std::filesystem::path& folder, const BenchSize& size) {
    if (size.places < 1 || size.places > 2046) {
        throw std::invalid_argument("places must lie between 1 and 2046 (a dBase table's fields)");
    }
    std::filesystem::create_directories(folder);
    std::mt19937 random(size.seed);
    BenchFolder result;
    writeGeocoderFile(folder / "geo.txt", size, random);
    const std::vector<int> counts =
        writeCountryTable(folder / "vq1.dbf", size.places, random, result.countryRecords);
    writeWordTables(folder, size.places);
    result.linkedPairs = writeMatrix(folder / "coocc.dbf", size.places, size.density, counts, random);
    for (const char* name : {"geo.txt", "words.dbf", "words2.dbf", "vq1.dbf", "coocc.dbf"}) {
        result.inputs.push_back({name, std::filesystem::file_size(folder / name)});
    }
    return result;
}

}  // namespace bench
