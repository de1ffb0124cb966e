// norvel_bench: generates a working folder of about 2,000 places with a
// full co-occurrence matrix, runs the whole norvel run on a copy of it, and
// times as the reference GDAL's ogr2ogr converting each input table of the
// same folder to CSV. Prints both times, their ratio and the peak memory
// against the inputs' size.
//
//   norvel_bench [--places N] [--density D] [--folder PATH] [--norvel PATH]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench/bench_folder.h"
#include "bench/child_process.h"

namespace {

namespace fs = std::filesystem;

struct Options {
    bench::BenchSize size;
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
            options.size.density = std::stod(value);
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

void printInputs(const bench::BenchSize& size, const bench::BenchFolder& inputs) {
    std::printf("inputs: %d places, a %d x %d matrix of density %.2f%% (%ld linked pairs), "
                "%ld country records\n",
                size.places, size.places, size.places, 100 * size.density, inputs.linkedPairs,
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

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse(argc, argv);
        std::printf("generating %s\n", (options.folder / "inputs").c_str());
        fs::remove_all(options.folder / "inputs");
        const bench::BenchFolder inputs =
            bench::writeBenchFolder(options.folder / "inputs", options.size);
        printInputs(options.size, inputs);

        const bench::ChildRun norvel = timeNorvel(options);
        const bench::ChildRun reference = timeReference(options);
        printRun("norvel, whole run:", norvel, inputs.inputBytes());
        if (!reference.started) {
            std::printf("reference: ogr2ogr could not be run (Debian package gdal-bin)\n");
            return 1;
        }
        printRun("ogr2ogr, tables to CSV:", reference, inputs.inputBytes());
        std::printf("ratio norvel / reference:    %8.3f (at most 0.5 wanted)\n",
                    norvel.seconds / reference.seconds);
        std::printf("  in processor time:         %8.3f\n", norvel.cpuSeconds / reference.cpuSeconds);
        std::printf("logs and outputs in %s\n", options.folder.c_str());
        return norvel.exitStatus == 0 && reference.exitStatus == 0 ? 0 : 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "norvel_bench: %s\n", failure.what());
        return 2;
    }
}
