// The GPS input file: waypoint rows, track rows, the unconnected count and the finished file.
#pragma once

#include <string>
#include <string_view>

#include "run/run.h"

namespace norvel {

// The first line of every GPS Visualizer file of the run.
inline constexpr std::string_view kGpsHeaderRow =
    "type,latitude,longitude,name,desc,color,n,width,end_track";

// Phase 10: captures the GPS header row and one waypoint row per place,
// rewrites each place's `country` from its word and counts the "orange"
// rows (places whose matrix column sums to no more than 0) in `vcount2`.
// Capture stays on for phase 11.
void writeWaypointRows(Run& run);
// Phase 11 (co-occurrence flag only): the track rows of every linked pair,
// then "nonconn.txt" with `vcount2`.
void writeTrackRows(Run& run);
// Phase 12: the finishing copy of the capture file to "inp_gps.txt".
void finishGpsInput(Run& run);

// The `country` that a word text holding ", " gives: the text after its
// last ",", or after its first when that begins with "United States";
// blanks around it removed, cut to the field's width.
std::string countryOfWord(std::string_view wordText, int fieldWidth);

}  // namespace norvel
