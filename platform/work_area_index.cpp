// A work area's order: its indexes, the seek, packing and the loop over
// every record.
#include <string>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/work_area_state.h"

namespace norvel {

namespace {

// The first record in the order, or 0 (the end) when there is none.
long firstRecord(const Table& table, const TableIndex* order) {
    // Without an order, record 1 is first whenever the table has records; with one, the index
    // entry at position 0 names the record.
    if (order) return order->size() > 0 ? order->recordAt(0) : 0;
    return table.recordCount() > 0 ? 1 : 0;
}

}  // namespace

// Keeps each index's openCount equal to the areas using it as their order: the old order loses one
// before the new one gains one, so passing the current index again leaves its count unchanged, and
// null only drops the order.
void WorkArea::useIndex(std::shared_ptr<TableIndex> index) {
    State& s = *state_;
    if (s.order) --s.order->openCount;
    s.order = std::move(index);
    if (s.order) ++s.order->openCount;
}

void WorkArea::createIndex(std::string_view name, const IndexKey& key) {
    requireTable();
    Table& table = *state_->table;
    const std::string file = withExtension(name, ".idx");
    ResolvedKey resolved;
    if (const Status resolution = resolveKey(table, key, resolved); !resolution.ok()) {
        reportFatal(resolution.code(),
                    "cannot create index " + inQuotes(file) + ": " + resolution.toString(), file);
    }
    // An index of this name already kept by the table is rebuilt in place, so every area sharing
    // that object sees the new order; only a new name creates and keeps a fresh index.
    std::shared_ptr<TableIndex> index = table.index(name);
    if (!index) {
        index = std::make_shared<TableIndex>(std::string(name), Table::pathOf(file));
        table.keepIndex(index);
    }
    index->build(table, key, resolved);
    useIndex(index);
    moveTo(firstRecord(table, index.get()));
    // The file is written only after the index is built and in use, so the in-memory order is
    // already active when a write failure is reported.
    if (const Status written = index->writeFile(table); !written.ok()) {
        reportFatal(written.code(), written.toString(), file);
    }
}

void WorkArea::openIndex(std::string_view name) {
    requireTable();
    Table& table = *state_->table;
    std::shared_ptr<TableIndex> index = table.index(name);
    // An in-memory index is rebuilt unless inStep marks it current; the file is read only when no
    // index of that name is in memory.
    if (index && !index->inStep) index->rebuild(table);
    if (!index) index = loadIndex(name);
    useIndex(index);
    moveTo(firstRecord(table, index.get()));
}

// Reads "<name>.idx" for a table that has no index of that name in memory.
// Its order is taken only when it is exactly right; otherwise the index is
// rebuilt from the key the file names.
std::shared_ptr<TableIndex> WorkArea::loadIndex(std::string_view name) {
    Table& table = *state_->table;
    const std::string file = withExtension(name, ".idx");
    std::string bytes;
    if (const Status read = readWholeFile(files(), file, bytes); !read.ok()) {
        reportFatal(ErrorCode::CannotOpenTable, unreadFileText("index", file, read), file);
    }
    IndexFile reading;
    if (const Status read = readIndexFile(bytes, reading); !read.ok()) {
        reportFatal(read.code(), "index " + inQuotes(file) + " is damaged: " + read.toString(), file);
    }
    ResolvedKey resolved;
    if (const Status resolution = resolveKey(table, reading.key, resolved); !resolution.ok()) {
        reportFatal(resolution.code(),
                    "index " + inQuotes(file) + " does not fit table " + inQuotes(table.fileName()) +
                        ": " + resolution.toString(),
                    file);
    }
    auto index = std::make_shared<TableIndex>(std::string(name), Table::pathOf(file));
    // The stored order is offered only when the file names this table's file; adopt may still
    // refuse it, and any refusal falls back to a full build from the stored key.
    const bool sameTable = reading.tableName == table.path().filename().string();
    if (!sameTable || !reading.order ||
        !index->adopt(table, reading.key, resolved, *reading.order)) {
        index->build(table, reading.key, resolved);
    }
    table.keepIndex(index);
    return index;
}

void WorkArea::clearIndexes() {
    if (hasTable()) useIndex(nullptr);
}

bool WorkArea::seekKey(std::string_view text) {
    requireTable();
    const State& s = *state_;
    const Table& table = *s.table;
    if (!s.order || !s.order->isText()) {
        moveTo(0);
        reportFatal(ErrorCode::BadArgument,
                    "a seek in table " + inQuotes(table.fileName()) +
                        (s.order ? " needs an index on text; " + inQuotes(s.order->name()) +
                                       " orders by a number"
                                 : " needs an index, and none is open"),
                    table.fileName());
    }
    // A negative position means no key matched: the pointer goes to the end and found is cleared;
    // otherwise the record at that position in the order becomes current.
    const long position = s.order->seek(table, text);
    moveTo(position >= 0 ? s.order->recordAt(position) : 0);
    state_->found = position >= 0;
    return state_->found;
}

bool WorkArea::wasFound() const { return state_->found; }

void WorkArea::packTable() {
    requireTable();
    Table& table = *state_->table;
    table.pack();
    // The packed table is written with the engine's date; the pointer is reset only afterwards, as
    // packing can drop the record it was on, and the write status is reported last.
    const Status written = table.writePending(engine_->today());
    moveTo(firstRecord(table, state_->order.get()));
    engine_->reportWriteProblems({written});
}

void WorkArea::forEachRecord(const std::function<void()>& action,
                             const std::function<bool()>& condition) {
    requireTable();
    // goTop makes the walk follow the controlling order when one is set; condition only picks
    // which records get the action, while every record is still visited.
    goTop();
    while (hasTable() && !atEnd()) {
        if (!condition || condition()) action();
        if (!hasTable()) break;  // the action closed the table
        skipRecords(1);
    }
}

}  // namespace norvel
