// Writes the sample working folder: the geocoder output "geo.txt" and the
// tables "words.dbf", "words2.dbf", "vq1.dbf" and "coocc.dbf" for about 30
// real cities and a few hundred publications. The output depends on nothing
// but this file: a fixed seed, its own random numbers and a fixed table date.
//
//     make_sample [folder]      (default: examples/sample)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/engine.h"
#include "platform/error_report.h"
#include "platform/field_rows.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

using namespace norvel;

// `geocodedAsAlternative` picks which of the two texts goes into "geo.txt". `weight` drives
// `weightedCity`, and `impact` sets the mean percentile in `addPublication`.
struct City {
    const char* display;      // the display text; upper-cased it is the word
    const char* alternative;  // the address as the publication records write it
    bool geocodedAsAlternative;
    const char* latitude;     // as the geocoder writes them
    const char* longitude;
    const char* country;
    int weight;               // relative number of addresses
    double impact;            // mean percentile of its publications
};

// True coordinates; the impact values make some cities stand out clearly
// above or below what their share of the addresses leads one to expect.
constexpr std::array<City, 32> kCities{{
    {"Amsterdam, Netherlands", "Amsterdam, Netherlands", false, "52.3675734", "4.9041389", "Netherlands", 18, 66},
    {"Leiden, Netherlands", "Leiden, Netherlands", false, "52.1601144", "4.4970097", "Netherlands", 6, 58},
    {"Paris, France", "Paris 05, France", false, "48.856614", "2.3522219", "France", 28, 55},
    {"London, United Kingdom", "London, England", false, "51.5073509", "-0.1277583", "United Kingdom", 40, 70},
    {"Berlin, Germany", "Berlin, Germany", false, "52.5200066", "13.404954", "Germany", 22, 52},
    {"Madrid, Spain", "Madrid, Spain", false, "40.4167754", "-3.7037902", "Spain", 14, 45},
    {"Rome, Italy", "Roma, Italy", true, "41.9027835", "12.4963655", "Italy", 12, 47},
    {"Stockholm, Sweden", "Stockholm, Sweden", false, "59.3293235", "18.0685808", "Sweden", 10, 68},
    {"Vienna, Austria", "Wien, Austria", true, "48.2081743", "16.3738189", "Austria", 9, 50},
    {"Warsaw, Poland", "Warsaw, Poland", false, "52.2296756", "21.0122287", "Poland", 7, 38},
    {"Boston, MA, United States", "Boston, MA, USA", true, "42.3600825", "-71.0588801", "United States", 38, 82},
    {"New York, NY, United States", "New York, NY, USA", true, "40.7127753", "-74.0059728", "United States", 24, 72},
    {"Chicago, IL, United States", "Chicago, IL, USA", true, "41.8781136", "-87.6297982", "United States", 12, 64},
    {"Berkeley, CA, United States", "Berkeley, CA, USA", true, "37.8715926", "-122.272747", "United States", 14, 80},
    {"Toronto, Canada", "Toronto, ON, Canada", false, "43.653226", "-79.3831843", "Canada", 14, 60},
    {"Mexico City, Mexico", "Mexico City, DF, Mexico", false, "19.4326077", "-99.133208", "Mexico", 6, 28},
    {"Sao Paulo, Brazil", "Sao Paulo, SP, Brazil", true, "-23.5505199", "-46.6333094", "Brazil", 10, 36},
    {"Buenos Aires, Argentina", "Buenos Aires, DF, Argentina", false, "-34.6036844", "-58.3815591", "Argentina", 5, 40},
    {"Santiago, Chile", "Santiago, Chile", false, "-33.4488897", "-70.6692655", "Chile", 4, 44},
    {"Tokyo, Japan", "Tokyo, Japan", false, "35.6894875", "139.6917064", "Japan", 26, 48},
    {"Beijing, China", "Beijing, Peoples R China", true, "39.904211", "116.407395", "China", 35, 42},
    {"Shanghai, China", "Shanghai, Peoples R China", true, "31.2303904", "121.4737021", "China", 20, 40},
    {"Seoul, South Korea", "Seoul, South Korea", false, "37.566535", "126.9779692", "South Korea", 16, 46},
    {"Singapore, Singapore", "Singapore", true, "1.352083", "103.819836", "Singapore", 9, 62},
    {"Bangalore, India", "Bangalore, Karnataka, India", true, "12.9715987", "77.5945627", "India", 8, 34},
    {"Tehran, Iran", "Tehran, Iran", false, "35.6891975", "51.3889736", "Iran", 8, 22},
    {"Cape Town, South Africa", "Cape Town, South Africa", false, "-33.9248685", "18.4240553", "South Africa", 6, 50},
    {"Nairobi, Kenya", "Nairobi, Kenya", false, "-1.2920659", "36.8219462", "Kenya", 3, 42},
    {"Cairo, Egypt", "Cairo, Egypt", false, "30.0444196", "31.2357116", "Egypt", 5, 20},
    {"Lagos, Nigeria", "Lagos, Nigeria", false, "6.5243793", "3.3792057", "Nigeria", 3, 18},
    {"Sydney, Australia", "Sydney, NSW, Australia", false, "-33.8688197", "151.2092955", "Australia", 11, 57},
    {"Auckland, New Zealand", "Auckland, New Zealand", false, "-36.8484597", "174.7633315", "New Zealand", 4, 54},
}};
constexpr int kCityCount = static_cast<int>(kCities.size());
// A city whose publications name no other city: its place has no links.
constexpr std::string_view kUnlinkedCity = "Nairobi, Kenya";
// Publications drawn at random. `drawAddresses` may add more, one for each city the draw never
// reached.
constexpr int kPublications = 320;

// splitmix64: fully defined, so every machine draws the same numbers.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // Adds a fixed step to the state and mixes the result, so the same seed always yields the same
    // sequence. The order in which the generator is called therefore fixes every value in the
    // output.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits and scales them by 2^-53. This gives a double in [0, 1) that holds
    // each value exactly.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Truncation gives an integer in [0, n) for n > 0.
    int below(int n) { return static_cast<int>(unit() * n); }

private:
    std::uint64_t state_;
};

// One address per city of a publication. A publication with three cities gives three addresses
// sharing its i3, r6, year and citations.
struct Address {
    int publication;  // 0-based
    int city;         // index into kCities
    double i3;        // percentile of the publication, 2 decimals
    int r6;           // its class, 1 (bottom half) to 6 (top 1 %)
    int year;
    int citations;
};

// Some records carry their keys in the case the sibling tool found them in;
// the run upper-cases them.
std::string asRecorded(std::string_view text, int record) {
    // Record numbers divisible by 3 keep the original case. COUNTRY2 is passed record + 1, so in
    // any one record at most one of the two keys keeps its case.
    return record % 3 == 0 ? std::string(text) : upperCase(text);
}

// Cumulative weights: the 32 weights add to 447. A pick below 18 gives Amsterdam, and 18 to 23
// gives Leiden. The last line is reached only if the pick is not below the total.
int weightedCity(Random& random) {
    int total = 0;
    for (const City& city : kCities) total += city.weight;
    int pick = random.below(total);
    for (int i = 0; i < kCityCount; ++i) {
        if (pick < kCities[i].weight) return i;
        pick -= kCities[i].weight;
    }
    return kCityCount - 1;
}

// For example, 97.3 gives class 5, exactly 50 gives class 2, and 49.99 gives class 1.
int r6Class(double percentile) {
    if (percentile >= 99) return 6;
    if (percentile >= 95) return 5;
    if (percentile >= 90) return 4;
    if (percentile >= 75) return 3;
    if (percentile >= 50) return 2;
    return 1;
}

// One city with chance 0.55, two with 0.30, three with 0.15. Repeated cities are drawn again. The
// unlinked city is also drawn again when more than one is wanted, so it only appears alone.
std::vector<int> citiesOfPublication(Random& random) {
    const double u = random.unit();
    const int wanted = u < 0.55 ? 1 : u < 0.85 ? 2 : 3;
    std::vector<int> cities;
    while (static_cast<int>(cities.size()) < wanted) {
        const int city = weightedCity(random);
        if (wanted > 1 && kCities[city].display == kUnlinkedCity) continue;
        if (std::find(cities.begin(), cities.end(), city) == cities.end()) cities.push_back(city);
    }
    return cities;
}

// The mean impact of the cities plus noise from two uniforms, which spreads between -40 and 40 and
// is most likely near 0. The result is clamped to 0.5 to 99.9 and rounded to 2 decimals. For
// example, Amsterdam with Leiden has a mean of 62; noise of +10 gives 72.00, class 2, and 25
// citations plus 0 to 5.
void addPublication(Random& random, int publication, const std::vector<int>& cities,
                    std::vector<Address>& addresses) {
    double impact = 0;
    for (int city : cities) impact += kCities[city].impact;
    impact /= static_cast<double>(cities.size());
    const double noise = (random.unit() + random.unit() - 1.0) * 40.0;
    const double percentile =
        std::round(std::clamp(impact + noise, 0.5, 99.9) * 100.0) / 100.0;
    const int year = 2005 + random.below(5);
    const int citations = static_cast<int>(percentile * percentile / 200.0) + random.below(6);
    for (int city : cities) {
        addresses.push_back({publication, city, percentile, r6Class(percentile), year, citations});
    }
}

std::vector<Address> drawAddresses() {
    // The fixed seed makes every run of the tool write the same tables.
    Random random(20090615);
    std::vector<Address> addresses;
    for (int p = 0; p < kPublications; ++p) addPublication(random, p, citiesOfPublication(random), addresses);
    // Every city of the list has at least one publication of its own.
    int publication = kPublications;
    // A city never drawn gets one single-city publication, numbered from kPublications up. The
    // `any_of` scan also sees publications added earlier in this loop.
    for (int city = 0; city < kCityCount; ++city) {
        const bool present = std::any_of(addresses.begin(), addresses.end(),
                                         [&](const Address& a) { return a.city == city; });
        if (!present) addPublication(random, publication++, {city}, addresses);
    }
    return addresses;
}

// Variables are numbered by descending number of addresses, as the sibling
// tool numbers them.
std::vector<int> variableOrder(const std::vector<int>& addressCount) {
    // The stable sort keeps the kCities order among cities with equal counts. `order[v]` is the
    // city behind variable V(v+1).
    std::vector<int> order(kCityCount);
    for (int i = 0; i < kCityCount; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return addressCount[a] > addressCount[b]; });
    return order;
}

WorkArea& createTable(Engine& engine, std::string_view name, const std::vector<FieldRow>& fields) {
    createTableWithFields(engine, name, "temp", fields);
    return engine.current();
}

// One record per address. UT comes from the publication number, so the addresses of one
// publication share it. For example, publication 0 gives "WOS:000000271834500", which fills the
// 19-character field exactly.
void writeCountryTable(Engine& engine, const std::vector<Address>& addresses) {
    WorkArea& table = createTable(engine, "vq1", {{"UT", 'C', 19, 0},
                                                  {"PY", 'N', 4, 0},
                                                  {"COUNTRY", 'C', 60, 0},
                                                  {"COUNTRY2", 'C', 60, 0},
                                                  {"I3F", 'N', 8, 2},
                                                  {"R6F", 'N', 3, 0},
                                                  {"TC", 'N', 5, 0}});
    // Counts records from 0 and drives the case choice in `asRecorded`.
    int record = 0;
    for (const Address& a : addresses) {
        const City& city = kCities[a.city];
        char ut[32];
        std::snprintf(ut, sizeof ut, "WOS:%015d", 271834500 + a.publication * 37);
        table.appendBlank();
        table.setText("UT", ut);
        table.setNumber("PY", wholeNumber(a.year));
        table.setText("COUNTRY", asRecorded(city.display, record));
        table.setText("COUNTRY2", asRecorded(city.alternative, record + 1));
        table.setNumber("I3F", Number{a.i3, kNoWidth, 2});
        table.setNumber("R6F", wholeNumber(a.r6));
        table.setNumber("TC", wholeNumber(a.citations));
        ++record;
    }
}

// "words" holds the upper-cased key, its address count and its variable name, in descending count.
// "words2" maps the same variable names to the text in its original case.
void writeWordTables(Engine& engine, const std::vector<int>& order, const std::vector<int>& addressCount) {
    WorkArea& words = createTable(engine, "words", {{"WORD", 'C', 60, 0},
                                                    {"WORDCOUNT", 'N', 8, 0},
                                                    {"VARNAME", 'C', 10, 0}});
    for (int v = 0; v < kCityCount; ++v) {
        words.appendBlank();
        words.setText("WORD", upperCase(kCities[order[v]].display));
        words.setNumber("WORDCOUNT", wholeNumber(addressCount[order[v]]));
        words.setText("VARNAME", "V" + std::to_string(v + 1));
    }
    WorkArea& display = createTable(engine, "words2", {{"VARNAME", 'C', 10, 0}, {"WORD", 'C', 100, 0}});
    for (int v = 0; v < kCityCount; ++v) {
        display.appendBlank();
        display.setText("VARNAME", "V" + std::to_string(v + 1));
        display.setText("WORD", kCities[order[v]].display);
    }
}

// Cell (row j, column i): the publications that hold both variables; the
// diagonal holds each variable's own publications, which the run sets to 0.
void writeMatrix(Engine& engine, const std::vector<Address>& addresses, const std::vector<int>& order) {
    std::vector<int> variableOf(kCityCount);
    // The inverse of `order`: the variable number of each city index.
    for (int v = 0; v < kCityCount; ++v) variableOf[order[v]] = v;
    std::vector<std::vector<int>> cells(kCityCount, std::vector<int>(kCityCount, 0));
    // Counts every pair of addresses in the same publication. A publication names each city at
    // most once, so the diagonal is each city's own publication count and each other cell counts
    // the publications the two share. The matrix is symmetric.
    for (const Address& a : addresses) {
        for (const Address& b : addresses) {
            if (a.publication == b.publication) ++cells[variableOf[a.city]][variableOf[b.city]];
        }
    }
    std::vector<FieldRow> fields;
    std::vector<std::string> names;
    for (int v = 0; v < kCityCount; ++v) names.push_back("V" + std::to_string(v + 1));
    // One numeric column per variable, named V1 to V32 in variable order, so row j and column j
    // stand for the same city.
    for (const std::string& name : names) fields.push_back({name, 'N', 6, 0});
    WorkArea& matrix = createTable(engine, "coocc", fields);
    for (int row = 0; row < kCityCount; ++row) {
        matrix.appendBlank();
        for (int column = 0; column < kCityCount; ++column) {
            matrix.setNumber(names[column], wholeNumber(cells[row][column]));
        }
    }
}

std::string quotedWhereNeeded(std::string_view text) {
    // Wraps text containing a comma in quotes. None of the texts contain a quote, so nothing
    // inside needs escaping.
    if (text.find(',') == std::string_view::npos) return std::string(text);
    return "\"" + std::string(text) + "\"";
}

// The geocoder's output: its header row, one line per geocoded text in the
// order of the list that was geocoded, and the lines a real run brings
// along: a place that no publication names, a text the geocoder could not
// place (0, 0) and a second form of a city already listed.
void writeGeocoderOutput(const std::vector<int>& addressCount) {
    std::vector<std::string> lines;
    for (int i = 0; i < kCityCount; ++i) {
        const City& city = kCities[i];
        // One line per city in kCities order, not variable order, with the city's address count as
        // the count column.
        const char* text = city.geocodedAsAlternative ? city.alternative : city.display;
        lines.push_back(std::string(city.latitude) + "," + city.longitude + "," +
                        quotedWhereNeeded(text) + ",city,," + std::to_string(addressCount[i]) +
                        "," + quotedWhereNeeded(city.country));
    }
    // The second insert indexes the list as the first insert left it. The appended Boston line
    // gives a second form of a city already listed.
    lines.insert(lines.begin() + 4, "52.2053370,0.1218170,\"Cambridge, England\",city,,2,United Kingdom");
    lines.insert(lines.begin() + 12, "0,0,\"Atlantis, Nowhere\",,,1,");
    lines.push_back("42.3584308,-71.0597732,\"Boston, MA, United States\",city,,3,United States");
    // Binary mode keeps the line ends as "\n" on every platform.
    std::ofstream out("geo.txt", std::ios::binary | std::ios::trunc);
    out << "latitude,longitude,name,desc,color,count,country\n";
    for (const std::string& line : lines) out << line << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : "examples/sample";
    std::filesystem::create_directories(folder);
    // From here on, every relative name the tool writes ("geo.txt", the tables and "temp.dbf")
    // lands in the chosen folder.
    std::filesystem::current_path(folder);

    Console console(stderr, false);
    ConsoleErrorReporter errors(console, stderr, false);
    // Drawn before the Engine exists, so the random values do not depend on any table operation.
    const std::vector<Address> addresses = drawAddresses();
    std::vector<int> addressCount(kCityCount, 0);
    for (const Address& a : addresses) ++addressCount[a.city];
    const std::vector<int> order = variableOrder(addressCount);
    try {
        // A fixed table date keeps the table files free of the day the tool is run.
        Engine engine(errors, norvel::systemFiles(), [] { return TableDate{2009, 6, 15}; });
        engine.selectArea(1);
        writeCountryTable(engine, addresses);
        writeWordTables(engine, order, addressCount);
        writeMatrix(engine, addresses, order);
        engine.closeAllTables();
    } catch (const RunEnded&) {
        return 2;
    }
    // Every table was created with "temp" passed along. Once all are closed, that file is removed,
    // and a failure to remove it exits with code 1.
    if (const Status erased = eraseFile(norvel::systemFiles(), "temp.dbf"); !erased.ok()) {
        std::fprintf(stderr, "%s\n", erased.toString().c_str());
        return 1;
    }
    writeGeocoderOutput(addressCount);
    // Errors that were reported without ending the run still give exit code 1, although every file
    // has been written.
    return errors.reportedCount() == 0 ? 0 : 1;
}
