// A dBase III table held in memory: reading it, changing its records, and
// writing back only what changed.
#include "platform/table.h"

#include <algorithm>
#include <cstring>

#include "platform/dbf_format.h"
#include "platform/files.h"
#include "platform/table_index.h"
#include "platform/text.h"

namespace norvel {

namespace {

// Kinds stored as binary numbers, whose blank is zero bytes.
bool isBinaryType(char type) {
    // These kinds get zero bytes, not spaces, in the blank record that load() builds.
    return type == 'I' || type == 'O' || type == 'Y' || type == 'T' || type == '@' || type == '+';
}

}  // namespace

// The two kinds that setNumber writes and that a FieldRef marks as numeric.
bool isNumericType(char type) { return type == 'N' || type == 'F'; }

// Memo and the binary kinds are not among these five.
bool isReadableType(char type) {
    return type == 'C' || isNumericType(type) || type == 'D' || type == 'L';
}

std::string fieldKindText(char type) {
    switch (type) {
        case 'C': return "a character field";
        case 'N': return "a numeric field";
        case 'F': return "a float field";
        case 'D': return "a date field";
        case 'L': return "a logical field";
        case 'M': return "a memo field";
        default: break;
    }
    // Any kind without a phrase of its own is named through dbf::typeText, e.g. 'I' gives "a field
    // of type " followed by that text.
    return "a field of type " + dbf::typeText(type);
}

std::string withExtension(std::string_view baseName, std::string_view extension) {
    std::string name(baseName);
    // The comparison ignores case: "orders" with ".DBF" becomes "orders.DBF", while "ORDERS.dbf"
    // is kept as it is.
    const bool has = name.size() >= extension.size() &&
                     upperCase(std::string_view(name).substr(name.size() - extension.size())) ==
                         upperCase(extension);
    if (!has) name += extension;
    return name;
}

// Lexical only: a name relative to the working folder stays relative, so
// that the file is reached through the folder the run started in, wherever
// that folder is moved, and by no path longer than its own name.
std::filesystem::path Table::pathOf(std::string_view fileName) {
    // For example, "a/./b/../t.dbf" becomes "a/t.dbf". The file system is not consulted.
    return std::filesystem::path(fileName).lexically_normal();
}

Table::~Table() = default;

Status Table::open(FileSystem& files, std::string_view fileName, std::shared_ptr<Table>& opened) {
    // Cleared first, so a failure never leaves an earlier table in the caller's pointer.
    opened.reset();
    const std::string name(fileName);
    const auto cannotOpen = [&name](std::string_view why) {
        return Status::problem(ErrorCode::CannotOpenTable,
                               "cannot open table " + inQuotes(name) + ": " + std::string(why));
    };
    FileInfo info;
    if (const Status looked = files.lookup(name, info); !looked.ok()) {
        return cannotOpen(readFailureText(looked));
    }
    // A folder is turned away before any read is tried.
    if (info.kind == FileKind::Folder) return cannotOpen("it is a folder");
    std::optional<FileIdentity> before;
    // Only a regular file's identity is kept; any other kind leaves fileOnDisk_ empty.
    if (info.kind == FileKind::Regular) before = info.identity;
    std::string bytes;
    if (const Status read = readWholeFile(files, name, bytes); !read.ok()) {
        return Status::problem(ErrorCode::CannotOpenTable, unreadFileText("table", name, read));
    }
    dbf::Layout layout;
    // A layout that cannot be read is DamagedTable, not CannotOpenTable, so a caller can tell a
    // bad file from one that could not be reached.
    if (const Status read = dbf::readLayout(bytes, layout); !read.ok()) {
        return Status::problem(ErrorCode::DamagedTable,
                               "table " + inQuotes(name) + " is damaged: " + read.toString());
    }
    std::shared_ptr<Table> table(new Table);
    table->files_ = &files;
    table->fileName_ = name;
    table->path_ = pathOf(name);
    // Known only when nothing changed the file while it was read.
    if (before && before == fileIdentity(files, name)) table->fileOnDisk_ = before;
    // The bytes are moved in, so the read buffer becomes the record buffer.
    table->load(std::move(bytes), layout.headerLength, layout.recordCount, layout.fields);
    opened = std::move(table);
    return {};
}

Status Table::create(FileSystem& files, std::string_view fileName,
                     const std::vector<FieldSpec>& fields, TableDate today,
                     std::shared_ptr<Table>& created) {
    created.reset();
    const std::string name(fileName);
    // The fields are checked before anything is written, and the check's own error code is kept.
    if (const Status checked = dbf::checkNewFields(fields); !checked.ok()) {
        return Status::problem(checked.code(),
                               "cannot create table " + inQuotes(name) + ": " + checked.toString());
    }
    std::shared_ptr<Table> table(new Table);
    table->files_ = &files;
    table->fileName_ = name;
    table->path_ = pathOf(name);
    const std::string header = dbf::newHeader(fields, today);
    // Loaded from the header alone, with zero records, so header_ is the whole header and trailer_
    // is empty.
    table->load(header, static_cast<int>(header.size()), 0, fields);
    // On failure `created` stays empty and the table is dropped.
    if (const Status written = replaceFile(files, table->path_.string(), header); !written.ok()) {
        return Status::problem(ErrorCode::CannotWriteTable,
                               "cannot create table " + inQuotes(name) + ": " + written.reason());
    }
    table->fileOnDisk_ = fileIdentity(files, table->path_.string());
    created = std::move(table);
    return {};
}

// The file's bytes become the record buffer where they lie, so that a
// large table is not held twice while it is read.
void Table::load(std::string bytes, int headerLength, long recordCount,
                 std::vector<FieldSpec> fields) {
    fields_ = std::move(fields);
    // Offsets count from the byte after the deletion mark. With widths 10 and 5 the offsets are 0
    // and 10, a field's bytes start at 1 + offset, and recordLength_ is 16.
    int offset = 0;
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldSpec& definition = fields_[i];
        refs_.push_back(FieldRef{i, offset, definition.width, definition.decimals,
                                 isNumericType(definition.type), definition.type});
        offset += definition.width;
        // Names are trimmed and upper-cased so that findField can match them without regard to
        // case.
        fieldByName_.emplace(upperCase(trim(definition.name)), i);  // the first of a name wins
    }
    recordLength_ = offset + 1;
    recordCount_ = recordCount;
    // With a 97-byte header and 3 records of 16 bytes: header_ is bytes [0,97), the records are
    // [97,145), and trailer_ is everything from 145 on.
    const std::size_t recordBytes = static_cast<std::size_t>(recordCount) * recordLength_;
    const auto start = static_cast<std::size_t>(headerLength);
    header_ = bytes.substr(0, start);
    trailer_ = bytes.substr(start + recordBytes);
    bytes.resize(start + recordBytes);
    bytes.erase(0, start);
    records_ = std::move(bytes);
    // Every byte starts as a space, the mark included; then the fields of binary kinds are zeroed.
    blankRecord_ = std::string(static_cast<std::size_t>(recordLength_), ' ');
    for (const FieldRef& field : refs_) {
        if (isBinaryType(field.type)) {
            blankRecord_.replace(1 + field.offset, field.width, field.width, '\0');
        }
    }
}

std::optional<FieldRef> Table::findField(std::string_view name) const {
    const std::string_view trimmed = trim(name);
    // An empty name, or one longer than 11 characters, is refused without a lookup.
    if (trimmed.empty() || trimmed.size() > 11) return std::nullopt;
    const auto found = fieldByName_.find(upperCase(trimmed));
    if (found == fieldByName_.end()) return std::nullopt;
    // A copy of the ref is returned, not a pointer into refs_.
    return refs_[found->second];
}

bool Table::holds(const FieldRef& field) const {
    // A ref is taken only when it compares equal to this table's ref at the same index, so an
    // unknown ref reads as empty text and is never stored.
    return field.index >= 0 && field.index < fieldCount() && refs_[field.index] == field;
}

std::string_view Table::text(long recordNumber, const FieldRef& field) const {
    if (!holds(field)) return {};
    // A record number out of range reads the blank record through recordBytes().
    return field.in(recordBytes(recordNumber));
}

Number Table::number(long recordNumber, const FieldRef& field) const {
    const std::string_view bytes = text(recordNumber, field);
    const std::string_view shown = trim(bytes);
    // An overflow that another program left as asterisks reads 0.
    const double value = shown.empty() || shown[0] == '*' ? 0.0 : parseNumber(shown).value;
    return Number{value, field.width, field.decimals};
}

bool Table::isDeleted(long recordNumber) const {
    // A record number out of range is never deleted. Record n's mark is its first byte, at
    // (n-1)*recordLength_.
    return inRange(recordNumber) &&
           records_[static_cast<std::size_t>(recordNumber - 1) * recordLength_] == dbf::kDeletedMark;
}

std::string_view Table::recordBytes(long recordNumber) const {
    // Records are numbered from 1; record 0, or one past the end, reads as the blank record.
    if (!inRange(recordNumber)) return blankRecord_;
    return std::string_view(records_).substr(
        static_cast<std::size_t>(recordNumber - 1) * recordLength_,
        static_cast<std::size_t>(recordLength_));
}

char* Table::fieldBytes(long recordNumber, const FieldRef& field) {
    // There is no check of range or field here: callers test inRange() and holds() first, as
    // setText and setNumber do.
    return records_.data() + static_cast<std::size_t>(recordNumber - 1) * recordLength_ + 1 +
           field.offset;
}

Stored Table::setText(long recordNumber, const FieldRef& field, std::string_view value) {
    // The kind is tested before the range, so a wrong kind is reported even for a record that does
    // not exist.
    if (field.numeric || !field.readable()) return Stored::WrongType;
    // A missing record or an unknown field stores nothing, yet reports Whole.
    if (!inRange(recordNumber) || !holds(field)) return Stored::Whole;
    const auto width = static_cast<std::size_t>(field.width);
    std::string bytes(value.substr(0, width));
    bytes.resize(width, ' ');
    store(recordNumber, field, bytes);
    const std::size_t meant = value.find_last_not_of(' ');
    // Only a non-space past the width counts as cut. At width 5, "abc    " is Whole and "abcdefg"
    // is Cut.
    const bool cut = meant != std::string_view::npos && meant >= width;
    return cut ? Stored::Cut : Stored::Whole;
}

Stored Table::setNumber(long recordNumber, const FieldRef& field, const Number& value) {
    if (!field.numeric) return Stored::WrongType;
    if (!inRange(recordNumber) || !holds(field)) return Stored::Whole;
    const std::string text = formatNumber(value, field.width, field.decimals);
    // formatNumber gives all asterisks when the text does not fit. 12345.6 in an N(5,1) field
    // needs 7 characters, so the field is stored as five spaces and LeftBlank is returned.
    if (text.find_first_not_of('*') == std::string::npos) {
        store(recordNumber, field, std::string(static_cast<std::size_t>(field.width), ' '));
        return Stored::LeftBlank;
    }
    store(recordNumber, field, text);
    return Stored::Whole;
}

void Table::store(long recordNumber, const FieldRef& field, std::string_view bytes) {
    char* target = fieldBytes(recordNumber, field);
    // Bytes that already match return early: there is no change mark and no index work.
    if (std::memcmp(target, bytes.data(), bytes.size()) == 0) return;
    std::memcpy(target, bytes.data(), bytes.size());
    markChanged();
    for (auto& [name, index] : indexes_) {
        if (!index->usesField(field.index)) continue;
        // Indexes on this field that are open and in step follow this record. Every other index on
        // it drops out of step, and writePending then writes none of them.
        if (index->openCount > 0 && index->inStep) {
            index->follow(*this, recordNumber);
        } else {
            index->inStep = false;
        }
    }
}

void Table::setDeleted(long recordNumber, bool deleted) {
    if (!inRange(recordNumber)) return;
    char& mark = records_[static_cast<std::size_t>(recordNumber - 1) * recordLength_];
    const char wanted = deleted ? dbf::kDeletedMark : dbf::kLiveMark;
    // Only a real change marks the table. Indexes are not told of it.
    if (mark == wanted) return;
    mark = wanted;
    markChanged();
}

void Table::markChanged() {
    changed_ = true;
    // changed_ decides whether writePending writes the file; changeCount_ counts every change.
    ++changeCount_;
}

void Table::reserveRecords(long more) {
    if (more <= 0) return;
    const std::size_t before = records_.capacity();
    records_.reserve(records_.size() + static_cast<std::size_t>(more) * static_cast<std::size_t>(recordLength_));
    // The large-page advice is given only when the buffer actually grew.
    if (records_.capacity() != before) adviseLargePages(records_);
}

long Table::appendBlank() {
    records_ += blankRecord_;
    ++recordCount_;
    markChanged();
    // The new record is the last one, so its number is the new count.
    for (auto& [name, index] : indexes_) {
        if (index->openCount > 0 && index->inStep) {
            index->followAppend(*this, recordCount_);
        } else {
            index->inStep = false;
        }
    }
    return recordCount_;
}

// The kept records move down inside the record buffer itself, so that a
// large table is never held twice.
void Table::pack() {
    long keptCount = 0;
    while (keptCount < recordCount_ && !isDeleted(keptCount + 1)) ++keptCount;
    if (keptCount == recordCount_) return;
    const auto length = static_cast<std::size_t>(recordLength_);
    char* const data = records_.data();
    // The scan starts at keptCount + 2 because record keptCount + 1 is the first deleted one.
    // Records are only ever moved into lower slots, so every record still to be read is untouched.
    // With records 1 live, 2 deleted and 3 live, record 3 moves into slot 2.
    for (long r = keptCount + 2; r <= recordCount_; ++r) {
        if (isDeleted(r)) continue;
        std::memmove(data + static_cast<std::size_t>(keptCount) * length,
                     data + static_cast<std::size_t>(r - 1) * length, length);
        ++keptCount;
    }
    records_.resize(static_cast<std::size_t>(keptCount) * length);
    recordCount_ = keptCount;
    markChanged();
    for (auto& [name, index] : indexes_) {
        // Record numbers have shifted, so open indexes are rebuilt in full; closed ones drop out
        // of step.
        if (index->openCount > 0) {
            index->rebuild(*this);
        } else {
            index->inStep = false;
        }
    }
}

std::shared_ptr<TableIndex> Table::index(std::string_view name) const {
    const auto found = indexes_.find(name);
    // An empty pointer when no index of that name is kept.
    return found == indexes_.end() ? nullptr : found->second;
}

void Table::keepIndex(std::shared_ptr<TableIndex> index) {
    const std::string name = index->name();
    // Keyed by the index's own name; a second index with the same name replaces the first.
    indexes_[name] = std::move(index);
}

void Table::dropPendingChanges() {
    changed_ = false;
    // The records in memory stay as they were changed, but nothing will write them.
    fileOnDisk_.reset();  // the records no longer match the file: never reuse them for it
    // Clearing fileStale keeps writePending from writing any index.
    for (auto& [name, index] : indexes_) index->fileStale = false;
}

Status Table::writePending(TableDate today) {
    std::vector<Status> writes;
    if (changed_) {
        // The header gets today's date and the current record count before the write.
        dbf::stampHeader(header_, today, recordCount_);
        const Status written = writeWhole();
        // On success the new file's identity is read back; on failure it is forgotten.
        fileOnDisk_ = written.ok() ? fileIdentity(*files_, path_.string()) : std::nullopt;
        if (!written.ok()) {
            writes.push_back(Status::problem(ErrorCode::CannotWriteTable,
                                             "cannot write table " + inQuotes(fileName_) + ": " +
                                                 written.reason() + std::string(whatStays(*files_, path_.string()))));
        }
    }
    for (auto& [name, index] : indexes_) {
        // Indexes are written even when the table's write failed. Only those in step whose file is
        // stale are written.
        if (index->inStep && index->fileStale) writes.push_back(index->writeFile(*this));
    }
    // Every failure is folded into one CannotWriteTable problem, in the order they occurred.
    return joinedFailures(writes, ErrorCode::CannotWriteTable);
}

// Always the whole file beside it, flushed and renamed over it: a write
// that fails anywhere leaves the file as it was, never part old and part
// new. The bytes are those an update in place would leave: the header as
// read with its date and count, the records, and what followed them.
Status Table::writeWhole() {
    ReplacingFile file(*files_, path_.string());
    file.write(header_);
    file.write(records_);
    file.write(trailer_);
    if (Status committed = file.commit(); !committed.ok()) return committed;
    // changed_ is cleared only after the commit succeeds, so after a failed write the changes stay
    // pending.
    changed_ = false;
    return {};
}

}  // namespace norvel
