// "cities.paj" and "vosview.net" read by a third-party Pajek reader
// (networkx's read_pajek, Debian package python3-networkx).
#include <gtest/gtest.h>

#include <string>

#include "run/network_files.h"
#include "support/first_half_tables.h"
#include "support/python_reader.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::kPython;
using testing::Matrix;
using testing::PhaseRun;
using testing::Place;
using testing::TempFolder;

// Prints the graph's name, its vertices in file order (id, label, x, y)
// and its edges with their weights, sorted.
constexpr const char* kReader = R"(import sys
import networkx as nx
for path in sys.argv[1:]:
    g = nx.read_pajek(path)
    print(path, g.graph.get("name"), type(g).__name__)
    for label, data in g.nodes(data=True):
        print("vertex", data["id"], label, "%.5f" % data["x"], "%.5f" % data["y"])
    for u, v, data in sorted(g.edges(data=True)):
        print("edge", u, v, data["weight"])
)";

// Checks whether the interpreter named by kPython can import networkx; both tests skip rather than
// fail when it cannot, since the expected texts come from networkx's own reader.
bool networkxAvailable() { return testing::pythonImports("networkx"); }

// Runs kReader, saved as read_pajek.py, over the blank-separated file names in files and gives
// everything it prints, so a whole run of the reader is compared as one string.
std::string runReader(const std::string& files) {
    return testing::runPythonScript("read_pajek.py", kReader, files);
}

// Opens the three tables both network writers read. The matrix is symmetric: V1-V2 holds 3 and
// V2-V3 holds 1, which become the only two edges, while the zero V1-V3 cell gives none.
void openThreeCities(Run& run) {
    // Links: Amsterdam-Leiden 3, Leiden-Den Haag 1 (and a zero cell
    // between Amsterdam and Den Haag).
    testing::openMatrix(run.engine, Matrix{{"V1", "V2", "V3"}, {{0, 3, 0}, {3, 0, 1}, {0, 1, 0}}});
    testing::openWordTable(run.engine, {{"AMSTERDAM, NETHERLANDS", 12, "V1"}});
    testing::openPlaceTable(run.engine,
                            {Place::at(52.37022, 4.89517, "Amsterdam, Netherlands", "V1"),
                             Place::at(52.16017, 4.497, "Leiden, Netherlands", "V2"),
                             Place::at(52.07667, 4.29861, "Den Haag, Netherlands", "V3")});
}

TEST(PajekInterop, NetworkxReadsBothNetworksWithTheirVerticesAndEdges) {
    if (!networkxAvailable()) GTEST_SKIP() << "networkx is not importable by " << kPython;
    TempFolder folder;
    PhaseRun fixture;
    openThreeCities(fixture.run);
    // With vcoocc set, both files carry the two weighted edges and networkx builds an undirected
    // MultiGraph from each.
    fixture.run.vars.vcoocc = true;
    writePajekNetwork(fixture.run);
    writeVosviewerNetwork(fixture.run);

    // The two files agree on vertex order and x, but every y in vosview.net is 1 minus the one in
    // cities.paj: 0.20905 + 0.79095 = 1, and likewise 0.21022 + 0.78978 and 0.21069 + 0.78931.
    EXPECT_EQ(runReader("cities.paj vosview.net"),
              "cities.paj of inter-city relations MultiGraph\n"
              "vertex 1 Amsterdam 0.51360 0.20905\n"
              "vertex 2 Leiden 0.51249 0.21022\n"
              "vertex 3 Den Haag 0.51194 0.21069\n"
              "edge Amsterdam Leiden 3.0\n"
              "edge Leiden Den Haag 1.0\n"
              "vosview.net of inter-city relations MultiGraph\n"
              "vertex 1 Amsterdam 0.51360 0.79095\n"
              "vertex 2 Leiden 0.51249 0.78978\n"
              "vertex 3 Den Haag 0.51194 0.78931\n"
              "edge Amsterdam Leiden 3.0\n"
              "edge Leiden Den Haag 1.0\n");
}

TEST(PajekInterop, WithoutTheFlagTheReaderFindsTheVerticesAndNoEdge) {
    if (!networkxAvailable()) GTEST_SKIP() << "networkx is not importable by " << kPython;
    TempFolder folder;
    PhaseRun fixture;
    openThreeCities(fixture.run);
    // vcoocc is not set here, so the written file gives the reader three vertices, no edge, and a
    // directed MultiDiGraph.
    writePajekNetwork(fixture.run);

    EXPECT_EQ(runReader("cities.paj"),
              "cities.paj of inter-city relations MultiDiGraph\n"
              "vertex 1 Amsterdam 0.51360 0.20905\n"
              "vertex 2 Leiden 0.51249 0.21022\n"
              "vertex 3 Den Haag 0.51194 0.21069\n");
}

}  // namespace
}  // namespace norvel
