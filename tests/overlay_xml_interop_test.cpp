// The three KML overlays of a whole run read by a third-party XML parser
// (Python's xml.etree.ElementTree), on a copy of the sample folder whose
// display texts hold Windows-1252 bytes, "<", "&", "]]>" and control bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/dbf_fixture.h"
#include "support/python_reader.h"
#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::kPython;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// Prints, per file, the number of point and line placemarks, then every
// point name and every end of a line's description that holds more than
// letters, digits and blanks, sorted, in UTF-8.
constexpr const char* kReader = R"(import sys
import xml.etree.ElementTree as ET
sys.stdout.reconfigure(encoding="utf-8")
kml = "{http://www.opengis.net/kml/2.2}"
def odd(text):
    return any(not (c.isascii() and (c.isalnum() or c == " ")) for c in text)
for path in sys.argv[1:]:
    root = ET.parse(path).getroot()
    names = [e.text or "" for e in root.iter(kml + "name")]
    ends = set()
    descriptions = list(root.iter(kml + "description"))
    for d in descriptions:
        ends.update(d.text.strip().split("---"))
    print(path, len(names), "points", len(descriptions), "lines")
    for name in sorted(set(filter(odd, names))):
        print("  name", repr(name))
    for end in sorted(filter(odd, ends)):
        print("  end", repr(end))
)";

bool pythonAvailable() { return testing::pythonImports("xml.etree.ElementTree"); }

std::string runReader(const std::string& files) {
    return testing::runPythonScript("read_kml.py", kReader, files);
}

// Sets a character field of a dBase table's record (numbered from 1),
// padded with blanks to the field's width.
void setText(const fs::path& table, const char* field, std::uint32_t record,
             const std::string& text) {
    std::string bytes = readBytes(table);
    const testing::DbfCell cell = testing::dbfCellAt(bytes, field, record);
    ASSERT_LE(text.size(), cell.width);
    std::string padded = text;
    padded.resize(cell.width, ' ');
    bytes.replace(cell.at, cell.width, padded);
    writeBytes(table, bytes);
}

TEST(OverlayXmlInterop, EveryOverlayParsesWithNamesOfAnyBytes) {
    if (!pythonAvailable()) {
        GTEST_SKIP() << "xml.etree.ElementTree is not importable by " << kPython;
    }
    TempFolder folder;
    const fs::path work = folder.path() / "work";
    fs::copy(fs::path(NORVEL_SOURCE_DIR) / "examples" / "sample", work);
    // Display texts of London (V1), Paris (V5), Berlin (V8) and Amsterdam (V17).
    const fs::path words2 = work / "words2.dbf";
    setText(words2, "WORD", 1, "Z\xc3\xbcrich M\xfcnster, Switzerland");
    setText(words2, "WORD", 5, "P<aris & Co]]>, France");
    setText(words2, "WORD", 8, "M\xfcnchen, Germany");
    setText(words2, "WORD", 17, "\x80msterdam\x01\x9d]]&>, Netherlands");

    const int status = testing::runProgram(NORVEL_BINARY, work, "</dev/null >../console.txt 2>../errors.txt");
    ASSERT_NE(status, -1) << "the program did not exit normally";
    EXPECT_EQ(status, 0) << readBytes(folder.path() / "errors.txt");

    fs::current_path(work);
    const std::string names =
        "  name 'M\xc3\xbcnchen'\n"
        "  name 'P<aris  Co]]>'\n"
        "  name 'Z\xc3\xbcrich M\xc3\xbcnster'\n"
        "  name '\xe2\x82\xacmsterdam\xef\xbf\xbd]]>'\n";
    const std::string ends =
        "  end 'M\xc3\xbcnchen'\n"
        "  end 'P<aris  Co]]>'\n"
        "  end 'Z\xc3\xbcrich M\xc3\xbcnster'\n"
        "  end '\xe2\x82\xacmsterdam\xef\xbf\xbd]]>'\n";
    EXPECT_EQ(runReader("cities.kml cities2.kml network.kml"),
              "cities.kml 32 points 138 lines\n" + names + ends +
              "cities2.kml 32 points 138 lines\n" + names + ends +
              "network.kml 0 points 138 lines\n" + ends);
}

}  // namespace
}  // namespace norvel
