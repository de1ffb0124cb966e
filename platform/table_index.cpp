// Index orders, their seek and their files.
//
// An index file is text of this engine's own, lines ended by a line feed:
//
//   norvel index 1
//   table <file name of the indexed table, e.g. words.dbf>
//   key fields <NAME> [<NAME> ...]   (or: key number <NAME>, key negated <NAME>)
//   records <N>
//   <record number>                  (N lines: the records in key order)
//
// The order in a file is only a shortcut: it is taken when it is exactly the
// order the key gives the table's records now, and otherwise rebuilt from
// the key, so a stale, damaged or foreign file never gives a wrong order.
#include "platform/table_index.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"

namespace norvel {

namespace {

// readIndexFile refuses any file whose first line is not exactly this text, and fileBytes writes
// it as the first line.
constexpr std::string_view kMagicLine = "norvel index 1";

// The bytes of the record's key over its first `length` bytes against as
// many bytes of the text.
int comparePrefix(const Table& table, const std::vector<FieldRef>& fields, long recordNumber,
                  std::string_view text, std::size_t length) {
    // Walks the key fields in order, each over at most the bytes still to compare. For example,
    // with NAME of width 10, CITY of width 8 and length 12, all of NAME is compared with
    // text[0..10) and then the first 2 bytes of CITY with text[10..12). The first difference
    // decides, and memcmp compares as unsigned bytes, which matches the index order. A length of 0
    // compares nothing and gives 0.
    std::size_t done = 0;
    for (const FieldRef& field : fields) {
        if (done >= length) break;
        const std::size_t n = std::min(static_cast<std::size_t>(field.width), length - done);
        const int c = std::memcmp(table.text(recordNumber, field).data(), text.data() + done, n);
        if (c != 0) return c;
        done += n;
    }
    return 0;
}

int compareKeys(const Table& table, const std::vector<FieldRef>& fields, long a, long b) {
    // Full-width comparison of two records' keys, field by field. The first field that differs
    // decides, so the joined key orders by its first field, then by the next.
    for (const FieldRef& field : fields) {
        const int c = std::memcmp(table.text(a, field).data(), table.text(b, field).data(),
                                  static_cast<std::size_t>(field.width));
        if (c != 0) return c;
    }
    return 0;
}

std::vector<std::string_view> splitLines(std::string_view bytes) {
    // Each line feed ends a line, and the line does not keep it. "a\nb\n" gives "a" and "b",
    // because the loop stops once nothing is left. "a\n\n" gives "a" and "", because the second
    // feed ends an empty line. A carriage return stays part of its line.
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        lines.push_back(bytes.substr(0, end));
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string> words(std::string_view line) {
    // Splits on blanks (byte 32) only. A run of blanks gives no empty word, and tabs stay inside
    // words.
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find(' ', start), line.size());
        out.emplace_back(line.substr(start, end - start));
        at = end;
    }
    return out;
}

std::optional<long> wholeNumber(std::string_view text) {
    // The whole text must be the number: "12 ", "x1" and "" all give nothing. from_chars also
    // takes a leading minus. A negative count is refused in orderFromLines, and negative record
    // numbers are refused in isPermutation.
    long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<IndexKey> keyFromLine(std::string_view line) {
    // A key line needs "key", a kind word and at least one name. "key fields A B" takes any number
    // of names, while "number" and "negated" take exactly one. "key negated SCORE" gives a
    // NegatedNumber key on SCORE. The names are not checked against any table here; resolveKey
    // does that.
    std::vector<std::string> parts = words(line);
    if (parts.size() < 3 || parts[0] != "key") return std::nullopt;
    std::vector<std::string> names(parts.begin() + 2, parts.end());
    if (parts[1] == "fields") return IndexKey::joined(std::move(names));
    if (names.size() != 1) return std::nullopt;
    if (parts[1] == "number") return IndexKey{IndexKey::Kind::Number, std::move(names)};
    if (parts[1] == "negated") return IndexKey::negated(std::move(names[0]));
    return std::nullopt;
}

std::optional<std::vector<long>> orderFromLines(const std::vector<std::string_view>& lines) {
    // The fourth line must be "records N", where N is the count of lines after it. Magic, table
    // and key lines, then "records 2", "7" and "3", make six lines, and 6 - 4 = 2 fits. One extra
    // empty line at the end adds an empty line, which breaks the count. Any line that is not a
    // whole number makes the whole order unreadable. Duplicates and range are left to
    // isPermutation.
    if (lines.size() < 4) return std::nullopt;
    const std::vector<std::string> head = words(lines[3]);
    if (head.size() != 2 || head[0] != "records") return std::nullopt;
    const std::optional<long> count = wholeNumber(head[1]);
    if (!count || *count < 0 || static_cast<std::size_t>(*count) != lines.size() - 4) {
        return std::nullopt;
    }
    std::vector<long> order;
    order.reserve(lines.size() - 4);
    for (std::size_t i = 4; i < lines.size(); ++i) {
        const std::optional<long> recordNumber = wholeNumber(lines[i]);
        if (!recordNumber) return std::nullopt;
        order.push_back(*recordNumber);
    }
    return order;
}

// Every record number of the table exactly once.
bool isPermutation(const std::vector<long>& order, long recordCount) {
    // seen has recordCount + 1 slots so that a record number is its own slot (slot 0 is unused).
    // With a count of 3, {2, 2, 1} has the right size, but the second 2 is already seen, so the
    // result is false.
    if (static_cast<long>(order.size()) != recordCount) return false;
    std::vector<bool> seen(static_cast<std::size_t>(recordCount) + 1, false);
    for (long recordNumber : order) {
        if (recordNumber < 1 || recordNumber > recordCount || seen[recordNumber]) return false;
        seen[recordNumber] = true;
    }
    return true;
}

}  // namespace

// A Fields key on a single field.
IndexKey IndexKey::onField(std::string field) { return IndexKey{Kind::Fields, {std::move(field)}}; }

IndexKey IndexKey::joined(std::vector<std::string> fields) {
    return IndexKey{Kind::Fields, std::move(fields)};
}

IndexKey IndexKey::negated(std::string numericField) {
    return IndexKey{Kind::NegatedNumber, {std::move(numericField)}};
}

// Each name is found as findField finds it (letter case and surrounding blanks ignored) and must
// be a field the engine reads. A Fields key over several fields must be all text. A Number or
// NegatedNumber key needs exactly one numeric field; a character field NAME fails with "... NAME
// of ... is a character field", and two fields fail with "is one of several". IndexKey values
// built directly can hold several names for these kinds, which keyFromLine would not give.
Status resolveKey(const Table& table, const IndexKey& key, ResolvedKey& resolved) {
    resolved = ResolvedKey{};
    const auto refused = [](ErrorCode code, std::string problem) {
        return Status::problem(code, std::move(problem));
    };
    const std::string tableName = inQuotes(table.fileName());
    if (key.fields.empty()) return refused(ErrorCode::BadArgument, "an index key names no field");
    for (const std::string& name : key.fields) {
        const std::optional<FieldRef> field = table.findField(name);
        if (!field) {
            return refused(ErrorCode::NoSuchField,
                           "no field " + inQuotes(name) + " in table " + tableName + " for an index key");
        }
        if (!field->readable()) {
            return refused(ErrorCode::BadArgument,
                           "an index key cannot take " + inQuotes(name) + " of " + tableName +
                               ": it is " + fieldKindText(field->type));
        }
        resolved.fields.push_back(*field);
    }
    const bool single = resolved.fields.size() == 1;
    // Only a key on one field can be numeric, so a joined key never orders by value.
    const bool numeric = single && resolved.fields[0].numeric;
    if (key.kind == IndexKey::Kind::Fields) {
        if (!single) {
            for (std::size_t i = 0; i < resolved.fields.size(); ++i) {
                if (resolved.fields[i].numeric) {
                    return refused(ErrorCode::BadArgument,
                                   "a joined index key takes text fields only: " +
                                       inQuotes(key.fields[i]) + " of " + tableName + " is numeric");
                }
            }
        }
        // A Fields key on a single numeric field orders by the field's number, not by its bytes.
        resolved.byValue = numeric;
        return {};
    }
    if (!numeric) {
        return refused(ErrorCode::BadArgument,
                       "a numeric index key takes one numeric field: " + inQuotes(key.fields[0]) +
                           " of " + tableName +
                           (single ? " is " + fieldKindText(resolved.fields[0].type)
                                   : " is one of several"));
    }
    resolved.byValue = true;
    resolved.negated = key.kind == IndexKey::Kind::NegatedNumber;
    return {};
}

Status readIndexFile(std::string_view bytes, IndexFile& read) {
    read = IndexFile{};
    // Every failure in the first three lines gives this same status; the caller names the file.
    const Status unreadableKey = Status::problem(ErrorCode::DamagedTable, "its key cannot be read");
    const std::vector<std::string_view> lines = splitLines(bytes);
    // The table name is whatever follows "table ", even when that is empty; it is not compared
    // with anything here.
    if (lines.size() < 3 || lines[0] != kMagicLine || lines[1].substr(0, 6) != "table ") {
        return unreadableKey;
    }
    std::optional<IndexKey> key = keyFromLine(lines[2]);
    if (!key) return unreadableKey;
    read.key = std::move(*key);
    read.tableName = std::string(lines[1].substr(6));
    // An unreadable order leaves `order` empty without failing the read.
    read.order = orderFromLines(lines);
    return {};
}

TableIndex::TableIndex(std::string name, std::filesystem::path file)
    : name_(std::move(name)), file_(std::move(file)) {}

// True when any key field is the field at that 0-based position.
bool TableIndex::usesField(int fieldIndex) const {
    return std::any_of(resolved_.fields.begin(), resolved_.fields.end(),
                       [&](const FieldRef& field) { return field.index == fieldIndex; });
}

double TableIndex::keyValue(const Table& table, long recordNumber) const {
    // Negating turns descending values into ascending order: 5 and 9 become -5 and -9, so the
    // record holding 9 comes first.
    const double value = table.number(recordNumber, resolved_.fields[0]).value;
    return resolved_.negated ? -value : value;
}

bool TableIndex::less(const Table& table, long a, long b) const {
    // values_ is indexed by record number and must hold current values for a by-value key. Ties
    // are broken by record number, so two distinct records are never equal. That makes the sorted
    // order unique, which lets adopt check a file's order exactly and lets lower_bound find a
    // single place.
    if (resolved_.byValue) {
        if (values_[a] != values_[b]) return values_[a] < values_[b];
    } else if (const int c = compareKeys(table, resolved_.fields, a, b); c != 0) {
        return c < 0;
    }
    return a < b;
}

void TableIndex::build(const Table& table, const IndexKey& key, const ResolvedKey& resolved) {
    key_ = key;
    resolved_ = resolved;
    rebuild(table);
}

void TableIndex::rebuild(const Table& table) {
    // values_ and rank_ get count + 1 slots so that record numbers index them directly. The order
    // starts as 1..count and is sorted by less; an empty table leaves both the order and the
    // renumbering empty. The file no longer holds this order, so it is marked stale.
    const long count = table.recordCount();
    values_.clear();
    if (resolved_.byValue) {
        values_.resize(static_cast<std::size_t>(count) + 1);
        for (long r = 1; r <= count; ++r) values_[r] = keyValue(table, r);
    }
    order_.resize(static_cast<std::size_t>(count));
    for (long r = 1; r <= count; ++r) order_[r - 1] = r;
    std::sort(order_.begin(), order_.end(), [&](long a, long b) { return less(table, a, b); });
    rank_.assign(static_cast<std::size_t>(count) + 1, 0);
    renumberFrom(0, count - 1);
    inStep = true;
    fileStale = true;
}

bool TableIndex::adopt(const Table& table, const IndexKey& key, const ResolvedKey& resolved,
                       const std::vector<long>& order) {
    // The permutation check runs before any member is set. Checking that each adjacent pair is
    // strictly less proves the order is the one rebuild would give. Two records with equal keys
    // listed as {2, 1} fail, because less(2, 1) is false.
    if (!isPermutation(order, table.recordCount())) return false;
    key_ = key;
    resolved_ = resolved;
    values_.clear();
    if (resolved_.byValue) {
        values_.resize(order.size() + 1);
        for (long r = 1; r <= table.recordCount(); ++r) values_[r] = keyValue(table, r);
    }
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (!less(table, order[i - 1], order[i])) return false;
    }
    order_ = order;
    rank_.assign(order_.size() + 1, 0);
    renumberFrom(0, size() - 1);
    inStep = true;
    // The order came from the file, so the file already holds it.
    fileStale = false;
    return true;
}

void TableIndex::renumberFrom(long first, long last) {
    // Inclusive range; callers pass only the positions whose records shifted.
    for (long position = first; position <= last; ++position) rank_[order_[position]] = position;
}

// Binary search over order_, which must be sorted by the same bytes that comparePrefix reads; a
// text key gives that. A text longer than the key is compared only over the key's width, and a
// shorter one acts as a prefix. With width-5 keys "ALAN ", "BOB  " and "BOBBY", "BOB" finds
// position 1, while "BOC" gives -1. An empty text matches position 0, or gives -1 when the table
// has no records.
long TableIndex::seek(const Table& table, std::string_view text) const {
    std::size_t keyWidth = 0;
    for (const FieldRef& field : resolved_.fields) keyWidth += static_cast<std::size_t>(field.width);
    const std::size_t length = std::min(keyWidth, text.size());
    auto compare = [&](long recordNumber) {
        return comparePrefix(table, resolved_.fields, recordNumber, text, length);
    };
    const auto first = std::partition_point(order_.begin(), order_.end(),
                                            [&](long recordNumber) { return compare(recordNumber) < 0; });
    if (first == order_.end() || compare(*first) != 0) return -1;
    return static_cast<long>(first - order_.begin());
}

void TableIndex::follow(const Table& table, long recordNumber) {
    // The value is refreshed first so that less sees the new key. rank_ still holds the old
    // position. After the erase, the rest stays sorted, so lower_bound finds the new place. Only
    // positions between the old and new places shift by one: a move from 5 to 2 renumbers 2..5.
    if (resolved_.byValue) values_[recordNumber] = keyValue(table, recordNumber);
    const long old = rank_[recordNumber];
    order_.erase(order_.begin() + old);
    const auto place = std::lower_bound(order_.begin(), order_.end(), recordNumber,
                                        [&](long a, long b) { return less(table, a, b); });
    const long now = static_cast<long>(place - order_.begin());
    order_.insert(place, recordNumber);
    renumberFrom(std::min(old, now), std::max(old, now));
    fileStale = true;
}

void TableIndex::followAppend(const Table& table, long recordNumber) {
    // recordNumber is the new last record, so rank_ and values_ grow just enough to index it.
    // Every position from the insertion point to the end shifts by one and is renumbered.
    rank_.resize(static_cast<std::size_t>(recordNumber) + 1);
    if (resolved_.byValue) {
        values_.resize(static_cast<std::size_t>(recordNumber) + 1);
        values_[recordNumber] = keyValue(table, recordNumber);
    }
    const auto place = std::lower_bound(order_.begin(), order_.end(), recordNumber,
                                        [&](long a, long b) { return less(table, a, b); });
    const long now = static_cast<long>(place - order_.begin());
    order_.insert(place, recordNumber);
    renumberFrom(now, size() - 1);
    fileStale = true;
}

std::string TableIndex::fileBytes(const Table& table) const {
    // The table line holds only the file name of the table's path. "number" or "negated" is
    // written only for keys of those kinds; a Fields key on one numeric field is written as
    // "fields", so reading the file back gives the same kind. The names come from the table's
    // field specs, in upper case as stored, not as the key gave them.
    std::string bytes(kMagicLine);
    bytes += "\ntable " + table.path().filename().string() + "\nkey ";
    bytes += resolved_.byValue && key_.kind != IndexKey::Kind::Fields
                 ? (resolved_.negated ? "negated" : "number")
                 : "fields";
    for (const FieldRef& field : resolved_.fields) bytes += " " + table.fieldSpec(field.index).name;
    bytes += "\nrecords " + std::to_string(order_.size()) + "\n";
    for (long recordNumber : order_) {
        bytes += std::to_string(recordNumber);
        bytes += '\n';
    }
    return bytes;
}

Status TableIndex::writeFile(const Table& table) {
    // fileStale is cleared only when replaceFile succeeds; a failed write leaves it set and adds
    // replaceFile's reason to the message.
    if (const Status written = replaceFile(table.files(), file_.string(), fileBytes(table)); !written.ok()) {
        return Status::problem(ErrorCode::CannotWriteTable, "cannot write index " +
                                                                inQuotes(file_.filename().string()) +
                                                                ": " + written.reason());
    }
    fileStale = false;
    return {};
}

}  // namespace norvel
