// The engine: its work areas, settings, and the tables it opens, creates
// and closes.
#include "platform/engine.h"

#include <cmath>
#include <ctime>

#include "platform/dbf_format.h"
#include "platform/text.h"
#include "platform/work_area_state.h"

namespace norvel {

namespace {

// A width or count of decimals read from a structure record; values that
// are no whole number of a sensible size become -1, which no field takes.
int wholeOrInvalid(double value) {
    // The negated range test also rejects NaN, since every comparison with NaN is false. 10.0
    // gives 10; 10.5 or 1e9 give -1, which the width and decimals checks refuse.
    if (!(value >= -1000.0 && value <= 100000.0) || value != std::floor(value)) return -1;
    return static_cast<int>(value);
}

const std::vector<FieldSpec>& structureTableFields() {
    static const std::vector<FieldSpec> fields = {
        {"FIELD_NAME", 'C', 10, 0},
        {"FIELD_TYPE", 'C', 1, 0},
        {"FIELD_LEN", 'N', 3, 0},
        {"FIELD_DEC", 'N', 4, 0},
    };
    return fields;
}

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, hence the additions. When localtime fails, a default
// TableDate is returned.
TableDate systemDate() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local) return TableDate{};
    return TableDate{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday};
}

// Areas are numbered 1 to kAreaCount and stored at index number - 1, which area() and current()
// rely on.
Engine::Engine(ErrorReporter& errors, FileSystem& files, Clock clock)
    : errors_(errors), clock_(std::move(clock)), files_(files) {
    for (int number = 1; number <= kAreaCount; ++number) {
        areas_.push_back(std::unique_ptr<WorkArea>(new WorkArea(*this, number)));
    }
}

// closeAllTables may report through the reporter, which may throw; a destructor must not let that
// escape.
Engine::~Engine() {
    // Every table reaches its file; a reporter that ends the run here has
    // nothing left to end.
    try {
        closeAllTables();
    } catch (...) {
    }
}

// --- settings ---

void Engine::setDecimals(int decimals) {
    // A rejected value is reported as recoverable and the old setting stays.
    if (decimals < 0 || decimals > 15) {
        reportRecoverable(ErrorCode::BadArgument,
               "the decimals setting takes 0 to 15, not " + std::to_string(decimals) +
                   "; it stays " + std::to_string(decimals_),
               "decimals setting");
        return;
    }
    decimals_ = decimals;
}

int Engine::decimals() const { return decimals_; }

// Only a request to hide is reported; this method does not change showDeleted_.
void Engine::setShowDeleted(bool shown) {
    if (!shown) {
        reportRecoverable(ErrorCode::BadArgument,
               "records marked deleted cannot be hidden; they stay visible", "show deleted");
    }
}

bool Engine::showDeleted() const { return showDeleted_; }

// --- areas ---

void Engine::selectArea(int number) {
    if (number < 1 || number > kAreaCount) {
        reportFatal(ErrorCode::BadArgument,
                    "there is no work area " + std::to_string(number) + " (1 to 10)", "work area");
    }
    selected_ = number;
}

int Engine::selectedArea() const { return selected_; }

WorkArea& Engine::area(int number) {
    if (number < 1 || number > kAreaCount) {
        reportFatal(ErrorCode::BadArgument,
                    "there is no work area " + std::to_string(number) + " (1 to 10)", "work area");
    }
    return *areas_[number - 1];
}

WorkArea& Engine::current() { return *areas_[selected_ - 1]; }

ErrorReporter& Engine::errors() { return errors_; }

FileSystem& Engine::files() { return files_; }

// An injected clock, when given, replaces the system date for every header this engine stamps.
TableDate Engine::today() const { return clock_ ? clock_() : systemDate(); }

void Engine::reportRecoverable(ErrorCode code, std::string text, std::string subject) {
    errors_.report(RunError{code, std::move(text), Severity::Recoverable, std::move(subject)});
}

void Engine::reportFatal(ErrorCode code, std::string text, std::string subject) {
    norvel::reportFatal(errors_, code, std::move(text), std::move(subject));
}

// One report for all of them: the report ends the run, so a second one
// would never be shown.
void Engine::reportWriteProblems(const std::vector<Status>& writes) {
    const Status all = joinedFailures(writes, ErrorCode::CannotWriteTable);
    if (!all.ok()) reportFatal(ErrorCode::CannotWriteTable, all.toString(), all.toString());
}

// Returns the first area's table whose path equals the given one, so two areas holding one file
// share one Table object.
std::shared_ptr<Table> Engine::openTableOf(const std::filesystem::path& file) const {
    for (const auto& area : areas_) {
        const std::shared_ptr<Table>& table = area->state_->table;
        if (table && table->path() == file) return table;
    }
    return nullptr;
}

// Every matching area is released before anything is reported, so one failed write does not keep
// the others from being released.
void Engine::closeEverywhere(const std::filesystem::path& file) {
    std::vector<Status> writes;
    for (const auto& area : areas_) {
        const std::shared_ptr<Table>& table = area->state_->table;
        if (!table || table->path() != file) continue;
        writes.push_back(area->release());
    }
    reportWriteProblems(writes);
}

// --- tables ---

// A file open in another area is shared, not read again: both areas see
// the same records and every change.
void Engine::openTable(std::string_view baseName, std::string_view alias) {
    // The current area is released before the search, so its own table is not among those found;
    // reopening a file only it held goes through lastClosed_ or a fresh read.
    WorkArea& area = current();
    reportWriteProblems({area.release()});
    const std::string file = withExtension(baseName, ".dbf");
    const std::filesystem::path path = Table::pathOf(file);
    std::shared_ptr<Table> table = openTableOf(path);
    // Called even when another area has the file, so lastClosed_ is emptied on every open.
    std::shared_ptr<Table> closed = takeLastClosed(path);
    if (!table) table = std::move(closed);
    if (!table) {
        if (const Status opened = Table::open(files_, file, table); !opened.ok()) {
            reportFatal(opened.code(), opened.toString(), file);
        }
    }
    area.install(std::move(table), std::string(alias.empty() ? baseName : alias));
}

// The table is kept for a quick reopen only when its write succeeded, it has a file identity on
// disk and no other area still holds it. The copy taken before release keeps it alive through
// release.
void Engine::closeTable() {
    lastClosed_.reset();
    std::shared_ptr<Table> table = current().state_->table;
    const Status written = current().release();
    if (table && written.ok() && table->fileOnDisk() && !openTableOf(table->path())) {
        // Indexes are read from their files at a reopen, as after any open.
        table->forgetIndexes();
        lastClosed_ = std::move(table);
    }
    reportWriteProblems({written});
}

// lastClosed_ is always emptied here. The kept table is returned only for the same path and an
// unchanged file identity; a file changed or gone since the close is read again.
std::shared_ptr<Table> Engine::takeLastClosed(const std::filesystem::path& file) {
    std::shared_ptr<Table> closed = std::move(lastClosed_);
    lastClosed_.reset();
    if (!closed || closed->path() != file) return nullptr;
    const std::optional<FileIdentity> now = fileIdentity(files_, file.string());
    if (!now || now != closed->fileOnDisk()) return nullptr;
    return closed;
}

void Engine::closeAllTables() {
    lastClosed_.reset();
    std::vector<Status> writes;
    for (const auto& area : areas_) writes.push_back(area->release());
    reportWriteProblems(writes);
}

// A table shared by several areas has writePending called once per area holding it, each with
// today's date.
void Engine::flushAll() {
    std::vector<Status> writes;
    for (const auto& area : areas_) {
        const std::shared_ptr<Table>& table = area->state_->table;
        if (table) writes.push_back(table->writePending(today()));
    }
    reportWriteProblems(writes);
}

void Engine::createStructureTable(std::string_view baseName) {
    createTable(baseName, structureTableFields());
}

// A structure table already open in an area is used as it is; otherwise it is read from its file.
void Engine::createTableFrom(std::string_view newBaseName, std::string_view structureBaseName) {
    const std::string structureFile = withExtension(structureBaseName, ".dbf");
    std::shared_ptr<Table> structure = openTableOf(Table::pathOf(structureFile));
    if (!structure) {
        if (const Status opened = Table::open(files_, structureFile, structure); !opened.ok()) {
            reportFatal(opened.code(), opened.toString(), structureFile);
        }
    }
    createTable(newBaseName, structureFields(*structure, withExtension(newBaseName, ".dbf")));
}

// One field per structure record, in record order (marked records too):
// the name upper-cased, the type letter in either case, blank decimals 0.
std::vector<FieldSpec> Engine::structureFields(const Table& structure, const std::string& newFile) {
    // The four columns must exist and be readable; columns keeps them in the order of
    // structureTableFields, which the indexes 0 to 3 below rely on.
    const std::string from =
        "cannot create table " + inQuotes(newFile) + " from " + inQuotes(structure.fileName());
    std::vector<FieldRef> columns;
    for (const FieldSpec& column : structureTableFields()) {
        const std::optional<FieldRef> found = structure.findField(column.name);
        if (!found) {
            reportFatal(ErrorCode::NoSuchField, from + ": it has no field " + inQuotes(column.name),
                        structure.fileName());
        }
        if (!found->readable()) {
            reportFatal(ErrorCode::BadArgument,
                        from + ": its field " + inQuotes(column.name) + " is " +
                            fieldKindText(found->type),
                        structure.fileName());
        }
        columns.push_back(*found);
    }
    std::vector<FieldSpec> fields;
    for (long r = 1; r <= structure.recordCount(); ++r) {
        // A blank type becomes ' ', and a non-numeric length or decimals column gives -1;
        // checkNewFields then refuses the field.
        const std::string_view type = trim(structure.text(r, columns[1]));
        fields.push_back(FieldSpec{
            upperCase(trim(structure.text(r, columns[0]))),
            type.empty() ? ' ' : upperCase(type.substr(0, 1))[0],
            wholeOrInvalid(columns[2].numeric ? structure.number(r, columns[2]).value : -1),
            wholeOrInvalid(columns[3].numeric ? structure.number(r, columns[3]).value : -1),
        });
    }
    // All fields are checked together, after every record is read, and the first problem is
    // reported against the new file.
    if (const Status checked = dbf::checkNewFields(fields); !checked.ok()) {
        reportFatal(checked.code(), from + ": " + checked.toString(), newFile);
    }
    return fields;
}

// Replaces the file by a new, empty table open in the current area. An
// area that held the old file lets it go first, its changes written, so
// that no stale copy is written over the new file later.
void Engine::createTable(std::string_view baseName, const std::vector<FieldSpec>& fields) {
    const std::string file = withExtension(baseName, ".dbf");
    // Dropped so that a table kept from the old file cannot be installed again by a later open.
    lastClosed_.reset();
    reportWriteProblems({current().release()});
    // Runs after the current area's release, so areas still holding the old file write it before
    // it is replaced.
    closeEverywhere(Table::pathOf(file));
    std::shared_ptr<Table> table;
    if (const Status created = Table::create(files_, file, fields, today(), table); !created.ok()) {
        reportFatal(created.code(), created.toString(), file);
    }
    // created_ is what dropChangesToEarlierFiles consults to keep this file's changes.
    created_.insert(table->path());
    current().install(std::move(table), std::string(baseName));
}

// Discards pending changes only in tables whose files this engine did not create; tables of
// created files keep theirs.
void Engine::dropChangesToEarlierFiles() {
    lastClosed_.reset();
    for (const auto& area : areas_) {
        const std::shared_ptr<Table>& table = area->state_->table;
        if (table && !created_.contains(table->path())) table->dropPendingChanges();
    }
}

}  // namespace norvel
