// Each overlay is printed into the capture file line by line and finished.
// Names go in as XML text without their "&" (the overlays have always
// dropped it), so that every overlay is XML whatever bytes the names hold.
#include "run/kml_overlays.h"
#include "run/outputs.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/formats/capture.h"
#include "run/formats/finishing_copy.h"
#include "run/formats/number_text.h"
#include "run/formats/xml_text.h"
#include "run/pair_scan.h"
#include "run/place_values.h"
#include "run/printed_lines.h"
#include "run/text.h"
#include "run/web_addresses.h"
#include "run/run_files.h"

namespace norvel {

namespace {

// Only byte 26 is removed by the finishing copy: the names come without
// "&" already, and the "&" of an escape such as "&lt;" must stay.
constexpr Replacements kOverlayReplacements = Replacements::Standard;

// Which of the partner's word readings names the line's second end.
enum class PartnerWord { Trimmed, AsStored };

void printHeader(Channel& channel) {
    channel.printLine("<?xml version=\"1.0\" standalone=\"yes\"?>");
    channel.printLine("<kml xmlns=\"" + std::string(web::kKmlNamespace) + "\">");
    channel.printLine("  <Document>");
    channel.printLine("   <Folder>");
}

// The footer and the final line feed.
void printFooter(Channel& channel) {
    channel.printLine("    </Folder>");
    channel.printLine(" </Document>");
    channel.printLine("</kml>");
    channel.printLine();
}

std::string withoutAmpersands(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c != '&') out += c;
    }
    return out;
}

// A name as the text of an element, and as the content of a CDATA section.
std::string elementName(std::string_view name) {
    return xmlElementText(withoutAmpersands(name));
}
std::string cdataName(std::string_view name) { return xmlCdataText(withoutAmpersands(name)); }

// "longitude, latitude" of the place table's current record.
std::string coordinates(const WorkArea& places, const PlaceFields& fields) {
    return storedNumberText(places, fields.longit) + ", " + storedNumberText(places, fields.latit);
}

// One point placemark per place; phase 7 also stores the word counts.
void printPoints(Run& run, std::string_view iconLine, bool storeCounts) {
    WorkArea& places = run.engine.area(kPlaceArea);
    const PlaceFields fields = PlaceFields::of(places);
    WordCounts wordCounts(run);
    PrintedLines out(run.channel);
    for (places.goTop(); !places.atEnd(); places.skipRecords()) {
        const std::string word(places.text(fields.word));
        const Number count = wordCounts.of(trimRight(word));
        if (storeCounts) places.setNumber(fields.count, count);
        out << "     <Placemark>"
            << "       <Point>"
            << "         <coordinates>" + coordinates(places, fields) + "</coordinates>"
            << "       </Point>"
            << "       <name>" + elementName(placeName(word, WithoutSeparator::Empty)) + "</name>"
            << "       <Style>"
            << "         <IconStyle>"
            << "         <scale>" + numberText(sizeFactor(count, run.engine.decimals())) + "</scale>"
            << "         <Icon>" << iconLine << "         </Icon></IconStyle>"
            << "       </Style>"
            << "     </Placemark>";
        out.print();
    }
}

struct LineEnd {
    std::string name;  // as the content of the description's CDATA section
    std::string coordinates;
};

void printLinePlacemark(PrintedLines& out, const LineEnd& place, const LineEnd& partner,
                        const std::string& width) {
    out << "     <Placemark>"
        << "       <visibility>1</visibility>"
        << "       <open>0</open>"
        << "       <description>";
    out.line("          <![CDATA[", place.name, "---", partner.name, "]]>");
    out << "       </description>"
        << "       <Style>"
        << "          <LineStyle>"
        << "            <color>ffff55ff</color>";
    out.line("            <width>", width, "</width>");
    out << "          </LineStyle>"
        << "        </Style>"
        << "        <LineString>"
        << "        <tessellate>1</tessellate>"
        << "        <coordinates>";
    out.line("           ", place.coordinates, ", 0");
    out.line("           ", partner.coordinates, ", 0");
    out << "        </coordinates>"
        << "        </LineString>"
        << "      </Placemark>";
}

// The texts of a pass that many pairs share, each made once: a place's end
// of a line by record number, and a line width by cell. The place table and
// the decimals setting do not change while the lines are printed.
class LineTexts {
public:
    LineTexts(Run& run, const PlaceFields& fields, PartnerWord partnerWord)
        : run_(run), fields_(fields), partnerWord_(partnerWord),
          partners_(static_cast<std::size_t>(run.engine.area(kPlaceArea).recordCount()) + 1) {}

    // The place table stands on the partner.
    const LineEnd& partner(WorkArea& places) {
        std::optional<LineEnd>& end = partners_.at(static_cast<std::size_t>(places.recordNumber()));
        if (!end) {
            std::string_view word = places.text(fields_.word);
            if (partnerWord_ == PartnerWord::Trimmed) word = trimRight(word);
            end = LineEnd{cdataName(placeName(word, WithoutSeparator::Empty)),
                          coordinates(places, fields_)};
        }
        return *end;
    }

    const std::string& width(const Number& cell) {
        auto found = widths_.find(cell.value);
        if (found == widths_.end()) {
            found = widths_
                        .emplace(cell.value, numberText(naturalLog(cell + wholeNumber(1),
                                                                   run_.engine.decimals())))
                        .first;
        }
        return found->second;
    }

private:
    Run& run_;
    const PlaceFields& fields_;
    PartnerWord partnerWord_;
    std::vector<std::optional<LineEnd>> partners_;  // by record number
    std::map<double, std::string> widths_;
};

// One line placemark per linked pair, from the earlier to the later place.
void printLines(Run& run, PartnerStart start, PartnerWord partnerWord) {
    const PlaceFields fields = PlaceFields::of(run.engine.area(kPlaceArea));
    LineEnd place;
    LineTexts texts(run, fields, partnerWord);
    PrintedLines out(run.channel);
    forEachLinkedPair(
        run, start,
        [&](WorkArea& places) {
            out.print();
            place.name =
                cdataName(placeName(trimRight(places.text(fields.word)), WithoutSeparator::Empty));
            place.coordinates = coordinates(places, fields);
        },
        [&](WorkArea& places, const Number& cell) {
            printLinePlacemark(out, place, texts.partner(places), texts.width(cell));
        });
    out.print();
}

void writeCityOverlay(Run& run, std::string_view output, std::string_view iconLine,
                      bool storeCounts) {
    run.engine.selectArea(kPlaceArea);
    FollowedCapture capture(run.channel, output, kOverlayReplacements);
    printHeader(run.channel);
    printPoints(run, iconLine, storeCounts);
    printLines(run, PartnerStart::NextPlace, PartnerWord::Trimmed);
    printFooter(run.channel);
    endCapture(run.channel);
    finishFollowedOutput(run, output, capture);
}

}  // namespace

void writeCitiesOverlay(Run& run) {
    writeCityOverlay(run, kCitiesOverlay,
                     "           <href>" + std::string(web::kMapServiceIcon) + "</href>",
                     /*storeCounts=*/true);
}

void writeCities2Overlay(Run& run) {
    writeCityOverlay(run, kCities2Overlay,
                     "         <href>" + std::string(web::kMakerSite) +
                         std::string(web::kMakerIconPath) + "</href>",
                     /*storeCounts=*/false);
}

void writeNetworkOverlay(Run& run) {
    run.engine.selectArea(kPlaceArea);
    FollowedCapture capture(run.channel, kNetworkOverlay, kOverlayReplacements);
    printHeader(run.channel);
    printLines(run, PartnerStart::SamePlace, PartnerWord::AsStored);
    printFooter(run.channel);
    endCapture(run.channel);
    finishFollowedOutput(run, kNetworkOverlay, capture);
}

}  // namespace norvel
