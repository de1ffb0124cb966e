// norvel_bench: for each matrix density, generates a working folder of about
// 2,000 places with a full co-occurrence matrix, runs the whole norvel run on
// a copy of it, and times as the reference GDAL's ogr2ogr converting each
// input table of the same folder to CSV, the two runs taking turns. Prints
// both times (the median of the repeats), their ratio against the goal and
// the peak memory against the inputs' size.
//
//   norvel_bench [--places N] [--density D]... [--order shuffled|variable]
//                [--repeat R] [--folder PATH] [--norvel PATH]
//
// Without --density it reports 0.001, 0.01 and 0.05. The geocoder file's
// places come shuffled against the variable numbers unless --order variable.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/child_process.h"

namespace {

namespace fs = std::filesystem;

// A density to report, with the goal for its ratio.
struct Density {
    double share;
    double goal;
};

struct Options {
    bench::BenchSize size;
    std::vector<double> densities;  // empty: the default three
    int repeat = 3;
    fs::path folder = fs::temp_directory_path() / "norvel-bench";
    std::string norvel = NORVEL_BINARY;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(arg));
        const char* value = argv[++i];
        if (arg == "--places") {
            options.size.places = std::stoi(value);
        } else if (arg == "--density") {
            options.densities.push_back(std::stod(value));
        } else if (arg == "--order") {
            const std::string_view order = value;
            if (order == "shuffled") {
                options.size.order = bench::GeocoderOrder::Shuffled;
            } else if (order == "variable") {
                options.size.order = bench::GeocoderOrder::Variable;
            } else {
                throw std::invalid_argument("--order is shuffled or variable, not " + std::string(order));
            }
        } else if (arg == "--repeat") {
            options.repeat = std::max(1, std::stoi(value));
        } else if (arg == "--folder") {
            options.folder = value;
        } else if (arg == "--norvel") {
            options.norvel = value;
        } else {
            throw std::invalid_argument("unknown option " + std::string(arg));
        }
    }
    return options;
}

double megabytes(std::uintmax_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The goal for the ratio: 0.35 at 1%, 0.4 elsewhere.
double goalFor(double density) { return density > 0.005 && density < 0.02 ? 0.35 : 0.4; }

std::vector<Density> densities(const Options& options) {
    std::vector<double> shares = options.densities;
    if (shares.empty()) shares = {0.001, 0.01, 0.05};
    std::vector<Density> result;
    for (double share : shares) result.push_back({share, goalFor(share)});
    return result;
}

void printInputs(const bench::BenchSize& size, const bench::BenchFolder& inputs) {
    std::printf("inputs: %d places in %s order, a %d x %d matrix of density %.2f%% "
                "(%ld linked pairs), %ld country records\n",
                size.places,
                size.order == bench::GeocoderOrder::Shuffled ? "shuffled" : "variable",
                size.places, size.places, 100 * size.density, inputs.linkedPairs,
                inputs.countryRecords);
    for (const bench::InputFile& input : inputs.inputs) {
        std::printf("  %-11s %9.2f MB\n", input.name.c_str(), megabytes(input.bytes));
    }
    std::printf("  %-11s %9.2f MB\n", "together", megabytes(inputs.inputBytes()));
}

// The whole run on a fresh copy: it changes its input tables in place.
bench::ChildRun timeNorvel(const Options& options) {
    const fs::path work = options.folder / "run";
    fs::remove_all(work);
    fs::copy(options.folder / "inputs", work);
    return bench::runChild({options.norvel}, work, options.folder / "norvel.log");
}

// ogr2ogr converting each input table to CSV, one after the other.
bench::ChildRun timeReference(const Options& options) {
    const fs::path out = options.folder / "csv";
    fs::remove_all(out);
    fs::create_directories(out);
    bench::ChildRun total;
    total.started = true;
    total.exitStatus = 0;
    for (const std::string& table : bench::inputTables()) {
        const bench::ChildRun one = bench::runChild(
            {"ogr2ogr", "-f", "CSV", (out / (table + ".csv")).string(),
             (options.folder / "inputs" / (table + ".dbf")).string()},
            options.folder, options.folder / ("ogr2ogr-" + table + ".log"));
        total.started = total.started && one.started;
        if (one.exitStatus != 0) total.exitStatus = one.exitStatus;
        total.seconds += one.seconds;
        total.cpuSeconds += one.cpuSeconds;
        total.peakKilobytes = std::max(total.peakKilobytes, one.peakKilobytes);
    }
    return total;
}

void printRun(const char* what, const bench::ChildRun& run, std::uintmax_t inputBytes) {
    const double peak = static_cast<double>(run.peakKilobytes) / 1024.0;
    std::printf("%-28s %8.3f s (processor %.3f s), exit status %d, peak memory %.1f MB "
                "(%.2f x the inputs)\n",
                what, run.seconds, run.cpuSeconds, run.exitStatus, peak,
                peak / megabytes(inputBytes));
}

struct Pairing {
    bench::ChildRun norvel;
    bench::ChildRun reference;
};

// The run with the median wall-clock time; the peak memory is the largest.
bench::ChildRun median(std::vector<bench::ChildRun> runs) {
    std::sort(runs.begin(), runs.end(), [](const bench::ChildRun& a, const bench::ChildRun& b) {
        return a.seconds < b.seconds;
    });
    bench::ChildRun result = runs[runs.size() / 2];
    for (const bench::ChildRun& run : runs) {
        result.peakKilobytes = std::max(result.peakKilobytes, run.peakKilobytes);
        if (run.exitStatus != 0) result.exitStatus = run.exitStatus;
        result.started = result.started && run.started;
    }
    return result;
}

// norvel and ogr2ogr take turns on the same folder, so that a busy moment of
// the machine weighs on both.
Pairing pairedRuns(const Options& options) {
    std::vector<bench::ChildRun> norvel, reference;
    for (int i = 0; i < options.repeat; ++i) {
        norvel.push_back(timeNorvel(options));
        reference.push_back(timeReference(options));
    }
    return {median(norvel), median(reference)};
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options = parse(argc, argv);
        bool allRan = true;
        struct Line {
            Density density;
            double ratio;
            double memory;
        };
        std::vector<Line> summary;
        for (const Density& density : densities(options)) {
            options.size.density = density.share;
            std::printf("generating %s\n", (options.folder / "inputs").c_str());
            fs::remove_all(options.folder / "inputs");
            const bench::BenchFolder inputs =
                bench::writeBenchFolder(options.folder / "inputs", options.size);
            printInputs(options.size, inputs);

            const Pairing pairing = pairedRuns(options);
            printRun("norvel, whole run:", pairing.norvel, inputs.inputBytes());
            if (!pairing.reference.started) {
                std::printf("reference: ogr2ogr could not be run (Debian package gdal-bin)\n");
                return 1;
            }
            printRun("ogr2ogr, tables to CSV:", pairing.reference, inputs.inputBytes());
            const double ratio = pairing.norvel.seconds / pairing.reference.seconds;
            std::printf("ratio norvel / reference:    %8.3f (at most %.2f wanted)\n", ratio,
                        density.goal);
            std::printf("  in processor time:         %8.3f\n",
                        pairing.norvel.cpuSeconds / pairing.reference.cpuSeconds);
            const double memory = static_cast<double>(pairing.norvel.peakKilobytes) / 1024.0 /
                                  megabytes(inputs.inputBytes());
            summary.push_back({density, ratio, memory});
            allRan = allRan && pairing.norvel.exitStatus == 0 && pairing.reference.exitStatus == 0;
        }
        std::printf("\n%-10s %8s %8s %12s\n", "density", "ratio", "goal", "peak/inputs");
        for (const Line& line : summary) {
            std::printf("%8.2f%%  %8.3f %8.2f %12.2f%s\n", 100 * line.density.share, line.ratio,
                        line.density.goal, line.memory,
                        line.ratio <= line.density.goal && line.memory <= 2 ? "" : "  (missed)");
        }
        std::printf("logs and outputs in %s (of the last density)\n", options.folder.c_str());
        return allRan ? 0 : 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "norvel_bench: %s\n", failure.what());
        return 2;
    }
}
