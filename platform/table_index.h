// Indexes of a table: an order of its records by a key, kept in memory,
// followed through every change of the key fields, and stored in a small
// index file of this engine's own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/status.h"
#include "platform/table.h"

namespace norvel {

// The key of an index: the full-width text of one field or of several
// character fields joined, the value of a numeric field, or its negation
// (which orders by descending value).
struct IndexKey {
    enum class Kind { Fields, Number, NegatedNumber };
    Kind kind = Kind::Fields;
    std::vector<std::string> fields;

    static IndexKey onField(std::string field);
    static IndexKey joined(std::vector<std::string> fields);
    static IndexKey negated(std::string numericField);
};

// An index key with its fields found in one table.
struct ResolvedKey {
    std::vector<FieldRef> fields;
    bool byValue = false;  // a numeric field: ordered by its value
    bool negated = false;  // by the negated value
};

// The key's fields in the table, in `resolved`; or why they cannot make a
// key (NoSuchField for a name the table lacks, BadArgument for a kind of
// field the key cannot take, such as one the engine does not read), the
// message naming the field and the table.
Status resolveKey(const Table& table, const IndexKey& key, ResolvedKey& resolved);

// What an index file holds.
struct IndexFile {
    IndexKey key;
    std::string tableName;                   // file name of the indexed table
    std::optional<std::vector<long>> order;  // record numbers, when readable
};
// The index file read from its bytes; DamagedTable when its key cannot be
// read (the message says so, for the caller to name the file). An order
// that cannot be read is left empty: the key gives it anew.
Status readIndexFile(std::string_view bytes, IndexFile& read);

// An order of a table's records: keys ascending (texts as unsigned bytes),
// equal keys by ascending record number. Positions run from 0 to size()-1.
class TableIndex {
public:
    TableIndex(std::string name, std::filesystem::path file);

    const std::string& name() const { return name_; }
    const std::filesystem::path& file() const { return file_; }
    const IndexKey& key() const { return key_; }
    bool isText() const { return !resolved_.byValue; }
    bool usesField(int fieldIndex) const;

    // Orders every record of the table by the key.
    void build(const Table& table, const IndexKey& key, const ResolvedKey& resolved);
    void rebuild(const Table& table);
    // Takes an order read from a file when it is exactly the order the key
    // gives the table now; false (and nothing changed) otherwise.
    bool adopt(const Table& table, const IndexKey& key, const ResolvedKey& resolved,
               const std::vector<long>& order);

    long size() const { return static_cast<long>(order_.size()); }
    long recordAt(long position) const { return order_[position]; }
    long positionOf(long recordNumber) const { return rank_[recordNumber]; }

    // The position of the first key that equals the text over the shorter
    // of the two lengths; -1 when there is none. Needs a text key.
    long seek(const Table& table, std::string_view text) const;

    // A key field of the record changed: the record moves to its place.
    void follow(const Table& table, long recordNumber);
    // A record was appended at the end of the table.
    void followAppend(const Table& table, long recordNumber);

    // The bytes of the index file; writes them through a temporary file.
    std::string fileBytes(const Table& table) const;
    // A file that cannot be written is CannotWriteTable and stays as it was.
    Status writeFile(const Table& table);

    int openCount = 0;       // work areas in which it is open
    bool inStep = false;     // its order fits the table's records
    bool fileStale = true;   // the file does not hold the order in memory

private:
    bool less(const Table& table, long a, long b) const;
    double keyValue(const Table& table, long recordNumber) const;
    void renumberFrom(long first, long last);

    std::string name_;
    std::filesystem::path file_;
    IndexKey key_;
    ResolvedKey resolved_;
    std::vector<long> order_;   // record numbers in key order
    std::vector<long> rank_;    // record number -> position (index 0 unused)
    std::vector<double> values_;  // record number -> key value (by-value keys)
};

}  // namespace norvel
