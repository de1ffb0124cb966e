// The table engine: dBase III tables held in numbered work areas, each with
// its alias, record pointer, indexes and relations, and the settings that
// the engine's users share.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/number.h"
#include "platform/table.h"
#include "platform/table_index.h"

namespace norvel {

class Engine;

// One numbered slot of the engine. All record access goes through the
// area so that its pointer, index and relations stay in step.
class WorkArea {
public:
    bool hasTable() const;
    const std::string& alias() const;
    Table& table();  // an empty area is fatal (NoTableInArea)
    FileSystem& files() const;  // the engine's
    ErrorReporter& errors() const;  // the engine's

    // Navigation. The record pointer runs from 1 to recordCount(); one past
    // the last (or any position outside 1..count) is the end, where every
    // text field reads blank and every number 0, and writes are ignored.
    void goTop();
    void goToRecord(long recordNumber);
    void skipRecords(long n = 1);
    bool atEnd() const;
    long recordNumber() const;  // recordCount() + 1 at the end
    long recordCount() const;   // marked records included

    // Fields of the current record. Names ignore letter case. Text views
    // last until the table next changes.
    int fieldCount() const;
    std::string fieldName(int position) const;  // 1-based; empty past the last
    std::optional<FieldRef> fieldAt(int position) const;  // 1-based, likewise
    std::optional<FieldRef> findField(std::string_view name) const;
    // Like findField, but a missing field is a reported error of the given
    // severity; an empty optional comes back only when the run goes on.
    std::optional<FieldRef> field(std::string_view name,
                                  Severity severity = Severity::Fatal) const;
    // A missing field is fatal: the run ends.
    FieldRef requireField(std::string_view name) const;

    // A field the engine does not read (FieldRef::readable) is a reported
    // error (BadArgument), as is a number read from a field that is not
    // numeric and a value stored in a field of another kind.
    std::string_view text(FieldRef f) const;  // full width, blank-padded
    Number number(FieldRef f) const;          // width and decimals of the field
    void setText(FieldRef f, std::string_view value);
    void setNumber(FieldRef f, const Number& value);
    void setNumber(FieldRef f, double value);

    // By name, for code that is not hot.
    std::string_view text(std::string_view name) const;
    Number number(std::string_view name) const;
    void setText(std::string_view name, std::string_view value);
    void setNumber(std::string_view name, const Number& value);

    void appendBlank();  // new blank record at the end; it becomes current
    void deleteRecord();
    void recallRecord();
    bool isDeleted() const;
    // Drops marked records, numbers the rest 1..N in their old order,
    // rebuilds the open indexes and goes to the first record.
    void packTable();

    // Indexes. createIndex writes "<name>.idx", closes the area's other
    // indexes, makes the new one control the order and goes to its first
    // record. Equal keys keep record-number order.
    void createIndex(std::string_view name, const IndexKey& key);
    // Closes the other indexes, opens "<name>.idx" and makes it control the
    // order; goes to its first record.
    void openIndex(std::string_view name);
    void clearIndexes();  // physical order; the pointer stays
    // The first record in index order whose key equals the text over the
    // shorter of the two lengths; otherwise the end. Needs a text index.
    bool seekKey(std::string_view text);
    bool wasFound() const;

    // Runs the action on every record from the first in the controlling
    // order to the end, where the condition (if any) holds.
    void forEachRecord(const std::function<void()>& action,
                       const std::function<bool()>& condition = {});

    // Relations: whenever this area moves, the target area moves to the
    // record with this area's record number.
    void setRelationByRecordNumber(int targetArea);
    void clearRelations();

    ~WorkArea();
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;

private:
    friend class Engine;
    struct State;
    explicit WorkArea(Engine& engine, int number);

    // Ends the run (NoTableInArea) when the area is empty.
    void requireTable() const;
    // Ends the run (BadArgument) on a reference that is no field of the
    // table, or when the area is empty.
    void requireUsable(const FieldRef& f) const;
    // Of either severity: returns only when the error is recoverable.
    void report(ErrorCode code, Severity severity, std::string text,
                std::string subject) const;
    [[noreturn]] void reportFatal(ErrorCode code, std::string text, std::string subject) const;
    void reportStore(Stored outcome, const FieldRef& f, std::string_view value, bool numberGiven);
    // Puts the pointer on the record (0: the end) and moves the related
    // areas with it.
    void moveTo(long recordNumber);
    void follow(long recordNumber, int depth);
    bool reaches(int areaNumber, int depth) const;
    void install(std::shared_ptr<Table> table, std::string alias);
    void useIndex(std::shared_ptr<TableIndex> index);
    // Empties the area after writing its table's pending changes; gives
    // how the writes went.
    Status release();
    std::shared_ptr<TableIndex> loadIndex(std::string_view name);
    std::string subject(const FieldRef& f) const;
    std::string where(const FieldRef& f) const;  // "field "X" of table "t.dbf""

    Engine* engine_;
    int number_;
    std::unique_ptr<State> state_;
};

// Gives the date written into the headers of tables that are created or
// changed (TableDate: platform/table.h).
using Clock = std::function<TableDate()>;
TableDate systemDate();

class Engine {
public:
    static constexpr int kAreaCount = 10;

    // Every file the engine reads, looks at or writes goes through `files`.
    Engine(ErrorReporter& errors, FileSystem& files, Clock clock = systemDate);
    ~Engine();  // closes every table, writing what is pending
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Settings shared by the engine's users.
    void setDecimals(int decimals);
    int decimals() const;
    void setShowDeleted(bool shown);  // only "shown" is supported
    bool showDeleted() const;

    void selectArea(int number);  // 1..kAreaCount
    int selectedArea() const;
    WorkArea& area(int number);
    WorkArea& current();

    // Opens "<baseName>.dbf" in the current area, closing what it held;
    // the alias defaults to the base name; record 1 is current. A file that
    // another area holds open is not read again: both areas share its
    // records and every change.
    void openTable(std::string_view baseName, std::string_view alias = {});
    // The current area's. The table is kept for a moment: opened again at
    // once, before any other table is opened, created or closed, while its
    // file is unchanged since this engine last read or wrote it, it is taken
    // as it is instead of being read and checked anew.
    void closeTable();
    void closeAllTables();
    // Writes every pending change of every open table to disk. Changes are
    // otherwise kept in memory until the table is closed (also by the
    // engine's end) or packed.
    void flushAll();
    // For a run that an error ended: the tables whose files were there
    // before this engine created them (the inputs changed in place) keep
    // their files as last written, so that none is left with the changes of
    // a step cut short; tables this engine created keep their changes, to
    // be written when they are closed.
    void dropChangesToEarlierFiles();

    // "<baseName>.dbf" with fields FIELD_NAME C10, FIELD_TYPE C1,
    // FIELD_LEN N3, FIELD_DEC N4, empty, open in the current area.
    void createStructureTable(std::string_view baseName);
    // "<newBaseName>.dbf" with one field per record of the structure table
    // "<structureBaseName>.dbf", replacing any file of that name, empty and
    // open in the current area. Rows that no dBase III field can have are
    // reported (BadArgument) and nothing is created. Areas that held the
    // old file let it go first.
    void createTableFrom(std::string_view newBaseName,
                         std::string_view structureBaseName);

    ErrorReporter& errors();
    FileSystem& files();
    TableDate today() const;

private:
    friend class WorkArea;
    void reportRecoverable(ErrorCode code, std::string text, std::string subject);
    [[noreturn]] void reportFatal(ErrorCode code, std::string text, std::string subject);
    // Ends the run (CannotWriteTable) when any of the writes failed.
    void reportWriteProblems(const std::vector<Status>& writes);
    // The table of the file if some area holds it open.
    std::shared_ptr<Table> openTableOf(const std::filesystem::path& file) const;
    // Empties every area that holds the file, writing its changes first.
    void closeEverywhere(const std::filesystem::path& file);
    void createTable(std::string_view baseName, const std::vector<FieldSpec>& fields);
    // Ends the run when the structure table gives no fields a table can have.
    std::vector<FieldSpec> structureFields(const Table& structure, const std::string& newFile);
    // The table closed last, if it is the file's and the file is unchanged
    // since; either way the engine keeps it no longer.
    std::shared_ptr<Table> takeLastClosed(const std::filesystem::path& file);

    // The files of the tables this engine created.
    std::set<std::filesystem::path> created_;
    // The table that closeTable() let go last, all its changes written.
    std::shared_ptr<Table> lastClosed_;

    ErrorReporter& errors_;
    Clock clock_;
    FileSystem& files_;
    int decimals_ = 2;
    bool showDeleted_ = true;
    int selected_ = 1;
    std::vector<std::unique_ptr<WorkArea>> areas_;
};

}  // namespace norvel
