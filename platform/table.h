// One dBase III table file held in memory: header, field descriptors and a
// contiguous record buffer, loaded once and written back when it changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/number.h"
#include "platform/status.h"

namespace norvel {

// A field as the table defines it. Types C and N are written; F is read as
// N, D and L as C. A table may also hold fields of kinds the engine does not
// read (memo M, binary B, general G, integer I, currency Y, ...): their
// bytes are carried through as they are, and reading or setting them as a
// value is an error.
struct FieldSpec {
    std::string name;  // upper case as stored
    char type = 'C';
    int width = 0;
    int decimals = 0;
};

// Whether the engine reads and sets values of fields of this type: C, N,
// F, D and L.
bool isReadableType(char type);
// Whether fields of this type hold numbers: N and F.
bool isNumericType(char type);
// The kind of field a message names: "a character field", "a numeric
// field", "a date field", "a logical field", "a memo field", or "a field of
// type "I"".
std::string fieldKindText(char type);

// A field resolved once by name and reused in hot loops: its position and
// its place inside a record.
struct FieldRef {
    int index = 0;      // 0-based position among the fields
    int offset = 0;     // byte offset inside a record (after the mark byte)
    int width = 0;
    int decimals = 0;
    bool numeric = false;  // N or F
    char type = 'C';       // as the table defines it

    bool readable() const { return isReadableType(type); }
    // Its bytes within a record's bytes as Table::recordBytes gives them
    // (the mark byte first).
    std::string_view in(std::string_view recordBytes) const {
        return recordBytes.substr(1 + static_cast<std::size_t>(offset), static_cast<std::size_t>(width));
    }
    bool operator==(const FieldRef&) const = default;
};

// The date written into the headers of tables that are created or changed.
struct TableDate {
    int year = 1900;  // full year
    int month = 1;
    int day = 1;
};

class TableIndex;

// The file name of a base name: the extension (".dbf", ".idx") is added
// unless the name already ends with it.
std::string withExtension(std::string_view baseName, std::string_view extension);

// How a value went into a field.
enum class Stored {
    Whole,       // as given (texts padded, numbers rounded to the decimals)
    Cut,         // a text longer than the field: its first `width` bytes
    LeftBlank,   // a number too wide for the field: the field is blanks
    WrongType,   // a text for a numeric field, a number for a text field,
                 // or any value for a field the engine does not read:
                 // nothing stored
};

// A table file and its records. Record numbers run from 1 to
// recordCount(); reads outside that range give blanks. Every change stays
// in memory until writePending(); indexes kept by the table follow every
// change of their key fields.
class Table : public std::enable_shared_from_this<Table> {
public:
    // Reads the whole file into `opened`. A missing or unreadable file is
    // CannotOpenTable; a layout that does not hold together is
    // DamagedTable; the message names the file and what is wrong, `opened`
    // is left empty and the file is never changed by a failed open.
    static Status open(FileSystem& files, std::string_view fileName,
                       std::shared_ptr<Table>& opened);
    // Writes a new, empty table (replacing any file of that name) through a
    // temporary file, and gives it in `created`. Fields that no table can
    // have are BadArgument; a file that cannot be written is
    // CannotWriteTable; then `created` is left empty.
    static Status create(FileSystem& files, std::string_view fileName,
                         const std::vector<FieldSpec>& fields, TableDate today,
                         std::shared_ptr<Table>& created);
    // The path that identifies a table file: the name made lexically
    // normal ("./a/../geo.dbf" is "geo.dbf"), relative when it is.
    static std::filesystem::path pathOf(std::string_view fileName);

    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& fileName() const { return fileName_; }
    FileSystem& files() const { return *files_; }       // as opened
    const std::filesystem::path& path() const { return path_; }    // as pathOf gives it

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldSpec& fieldSpec(int index) const { return fields_[index]; }
    FieldRef fieldRef(int index) const { return refs_[index]; }
    // Letter case and surrounding blanks of the name are ignored.
    std::optional<FieldRef> findField(std::string_view name) const;
    // Whether the reference is one of this table's fields.
    bool holds(const FieldRef& field) const;

    long recordCount() const { return recordCount_; }
    int recordLength() const { return recordLength_; }

    // Full width, blank-padded. The view lasts until the table changes.
    std::string_view text(long recordNumber, const FieldRef& field) const;
    // A blank field, and one that begins with "*", reads 0.
    Number number(long recordNumber, const FieldRef& field) const;
    bool isDeleted(long recordNumber) const;
    // The record's bytes, mark byte first.
    std::string_view recordBytes(long recordNumber) const;

    Stored setText(long recordNumber, const FieldRef& field, std::string_view value);
    // Rounded half away from zero to the field's decimals.
    Stored setNumber(long recordNumber, const FieldRef& field, const Number& value);
    void setDeleted(long recordNumber, bool deleted);
    // A new record of blanks at the end; gives its number.
    long appendBlank();
    // Room for `more` records beyond those held, so that appending that
    // many moves the records no more.
    void reserveRecords(long more);
    // Drops the marked records; the rest keep their order, numbered 1..N.
    // Indexes open in a work area are rebuilt, the others left to be
    // rebuilt when next opened. The file is written whole at the next
    // writePending().
    void pack();

    // Indexes kept in memory by name, open in a work area or not.
    std::shared_ptr<TableIndex> index(std::string_view name) const;
    void keepIndex(std::shared_ptr<TableIndex> index);
    // Lets go of the indexes kept in memory, as a table read anew has none.
    void forgetIndexes() { indexes_.clear(); }

    // Counts the changes of the records held: every store that changed a
    // byte, every change of a deletion mark, every record appended and every
    // pack that dropped records. While it and the table object are the same,
    // every record byte is as it was (the fields of a table never change).
    std::uint64_t changeCount() const { return changeCount_; }

    // Forgets every change not yet written, of the table and of its
    // indexes: the files stay as last written.
    void dropPendingChanges();
    // The identity of the file when the table last read it whole or wrote
    // it; empty when unknown. While no change is pending and the file still
    // has this identity, the file holds exactly this table.
    const std::optional<FileIdentity>& fileOnDisk() const { return fileOnDisk_; }
    // Writes the file when anything changed since the last write, whole
    // through a temporary file: the date and count in the header, every
    // other header byte and the bytes after the records as they were. Then
    // the index files whose order changed. A write that failed leaves its
    // file as it was; the status (CannotWriteTable) names every one of
    // them, their texts joined by "; ".
    Status writePending(TableDate today);

private:
    Table() = default;
    void load(std::string bytes, int headerLength, long recordCount,
              std::vector<FieldSpec> fields);
    char* fieldBytes(long recordNumber, const FieldRef& field);
    bool inRange(long recordNumber) const {
        return recordNumber >= 1 && recordNumber <= recordCount_;
    }
    // Stores exactly `width` bytes; follows the indexes when they changed.
    void store(long recordNumber, const FieldRef& field, std::string_view bytes);
    void markChanged();
    Status writeWhole();

    FileSystem* files_ = nullptr;  // every write of the file goes through it
    std::string fileName_;
    std::filesystem::path path_;

    std::string header_;  // every byte before the records, as read or created
    std::vector<FieldSpec> fields_;
    std::vector<FieldRef> refs_;
    std::unordered_map<std::string, int> fieldByName_;  // upper-case names
    int recordLength_ = 1;
    long recordCount_ = 0;
    std::string records_;  // recordCount_ records of recordLength_ bytes
    std::string trailer_;  // bytes after the records (e.g. 0x1A), kept
    std::string blankRecord_;

    // Whether the file on disk differs from the records held.
    bool changed_ = false;
    std::uint64_t changeCount_ = 0;
    std::optional<FileIdentity> fileOnDisk_;

    std::map<std::string, std::shared_ptr<TableIndex>, std::less<>> indexes_;
};

}  // namespace norvel
