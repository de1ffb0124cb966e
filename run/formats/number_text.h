// Number text: a number as the run writes it into its texts.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/number.h"

namespace norvel {

// formatNumber with the value's own width and decimals, without leading
// blanks.
std::string numberText(const Number& n);
// formatNumber with the given width and decimals, without leading blanks
// (asterisks when it does not fit).
std::string numberText(const Number& n, int width, int decimals);

// Whether the text is the number text of the number it reads as, carrying
// `decimals`: an optional "-" (not before a zero), "0" or digits without a
// leading zero, then a point and exactly `decimals` digits when decimals is
// above 0; at most 15 digits, so that reading and writing it back keeps
// every digit.
bool isOwnNumberText(std::string_view text, int decimals);

// numberText(area.number(field)): the field's stored text, without its
// blanks, when it already is that text, which is by far the most common
// case; otherwise read and written anew.
std::string storedNumberText(const WorkArea& area, const FieldRef& field);
// The same, added to the end of `out`.
void appendStoredNumberText(std::string& out, const WorkArea& area, const FieldRef& field);
// The same for a numeric field of a table's record, read from the table
// itself: for a caller that reads many cells of fields it has checked.
void appendStoredNumberText(std::string& out, const Table& table, long record,
                            const FieldRef& field);

}  // namespace norvel
