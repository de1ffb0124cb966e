// A work area: record pointer, field access and relations over the table
// it holds.
#include <algorithm>
#include <string>

#include "platform/engine.h"
#include "platform/text.h"
#include "platform/work_area_state.h"

namespace norvel {

namespace {

std::string trimmedNumberText(const Number& value, int decimals) {
    // The number is formatted with the field's decimals, and the leading blanks are dropped for
    // messages; an all-blank result is kept as it is.
    std::string text = formatNumber(Number{value.value, kNoWidth, decimals});
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? text : text.substr(first);
}

}  // namespace

// state_ is created here and only ever reset, never released, so every method can use it; the
// table stays null until install.
WorkArea::WorkArea(Engine& engine, int number)
    : engine_(&engine), number_(number), state_(std::make_unique<State>()) {}

WorkArea::~WorkArea() = default;

// --- the area and its table ---

bool WorkArea::hasTable() const { return state_->table != nullptr; }

const std::string& WorkArea::alias() const { return state_->alias; }

FileSystem& WorkArea::files() const { return engine_->files(); }

ErrorReporter& WorkArea::errors() const { return engine_->errors(); }

Table& WorkArea::table() {
    requireTable();
    return *state_->table;
}

void WorkArea::requireTable() const {
    // Methods that reach state_->table after this call count on the report being fatal when no
    // table is open.
    if (hasTable()) return;
    reportFatal(ErrorCode::NoTableInArea, "no table is open in work area " + std::to_string(number_),
                "work area " + std::to_string(number_));
}

void WorkArea::report(ErrorCode code, Severity severity, std::string text,
                      std::string subject) const {
    // The caller chooses the severity; field() passes its own, so a Recoverable lookup can give
    // nothing and go on.
    if (severity == Severity::Fatal) reportFatal(code, std::move(text), std::move(subject));
    engine_->reportRecoverable(code, std::move(text), std::move(subject));
}

void WorkArea::reportFatal(ErrorCode code, std::string text, std::string subject) const {
    engine_->reportFatal(code, std::move(text), std::move(subject));
}

// where quotes the names for message text, and subject gives the same place unquoted as "NAME of
// file".
std::string WorkArea::where(const FieldRef& f) const {
    return "field " + inQuotes(state_->table->fieldSpec(f.index).name) + " of table " +
           inQuotes(state_->table->fileName());
}

std::string WorkArea::subject(const FieldRef& f) const {
    return state_->table->fieldSpec(f.index).name + " of " + state_->table->fileName();
}

void WorkArea::install(std::shared_ptr<Table> table, std::string alias) {
    // The whole state is reset, relations and controlling order included. An empty table starts at
    // record 0, which reads as the end.
    State& s = *state_;
    s = State{};
    s.table = std::move(table);
    s.alias = std::move(alias);
    s.recordNumber = s.table->recordCount() > 0 ? 1 : 0;
}

Status WorkArea::release() {
    // Pending changes are written while the table is still held. The area is emptied whether or
    // not the write succeeded, and the write's status is what the caller gets.
    State& s = *state_;
    Status written;
    if (s.table) written = s.table->writePending(engine_->today());
    useIndex(nullptr);
    s = State{};
    return written;
}

// --- navigation ---

bool WorkArea::atEnd() const {
    // Any record number outside 1..count, or no table at all, counts as the end.
    const State& s = *state_;
    return !s.table || s.recordNumber < 1 || s.recordNumber > s.table->recordCount();
}

long WorkArea::recordNumber() const {
    // With 10 records, the end reads as record 11.
    return atEnd() ? recordCount() + 1 : state_->recordNumber;
}

long WorkArea::recordCount() const { return hasTable() ? state_->table->recordCount() : 0; }

void WorkArea::goTop() {
    requireTable();
    const State& s = *state_;
    // With a controlling order, the top is the first record in key order; an empty table goes to
    // 0, the end.
    if (s.order) {
        moveTo(s.order->size() > 0 ? s.order->recordAt(0) : 0);
    } else {
        moveTo(s.table->recordCount() > 0 ? 1 : 0);
    }
}

void WorkArea::goToRecord(long recordNumber) {
    requireTable();
    // A number out of range moves to the end rather than reporting.
    moveTo(recordNumber >= 1 && recordNumber <= recordCount() ? recordNumber : 0);
}

// Moves by positions in the controlling order; before the first record it
// stops on the first, past the last it stands at the end.
void WorkArea::skipRecords(long n) {
    // position is 0-based in the current order, and the end stands at count. Comparing n with
    // count - position and -position never forms position + n, so a huge n cannot overflow. With 5
    // records at position 1: n = 10 goes to the end, n = -3 stops on position 0, and n = 2 lands
    // on position 3. From the end, n = -1 lands on position 4, the last record. An empty table
    // always ends at 0.
    requireTable();
    const State& s = *state_;
    const long count = s.table->recordCount();
    long position = count;
    if (!atEnd()) position = s.order ? s.order->positionOf(s.recordNumber) : s.recordNumber - 1;
    long target = 0;
    if (n >= count - position) {
        target = count;
    } else if (n > -position) {
        target = position + n;
    }
    if (target >= count) {
        moveTo(0);
    } else {
        moveTo(s.order ? s.order->recordAt(target) : target + 1);
    }
}

void WorkArea::moveTo(long recordNumber) {
    // Every move clears found, and each related area follows the new record, or 0 at the end.
    state_->recordNumber = recordNumber;
    state_->found = false;
    const long followed = atEnd() ? 0 : recordNumber;
    for (int target : state_->relations) engine_->area(target).follow(followed, 1);
}

void WorkArea::follow(long recordNumber, int depth) {
    // Depth is bounded by the number of areas, so recursion through relations stops even if a
    // chain grows long. An area without a table ignores the call, and a record number out of range
    // puts it at the end.
    if (!hasTable() || depth > Engine::kAreaCount) return;
    State& s = *state_;
    s.recordNumber = recordNumber >= 1 && recordNumber <= s.table->recordCount() ? recordNumber : 0;
    s.found = false;
    const long followed = atEnd() ? 0 : s.recordNumber;
    for (int target : s.relations) engine_->area(target).follow(followed, depth + 1);
}

// --- relations ---

void WorkArea::setRelationByRecordNumber(int targetArea) {
    // A relation to itself, to a number outside the areas, or one that would close a circle is
    // refused. reaches asks whether the target already leads back here: with 1→2 set, asking for
    // 2→1 finds area 1 reaching 2 and is refused. A target already related is not added twice, and
    // it follows the current record at once.
    requireTable();
    const std::string from = "work area " + std::to_string(number_);
    if (targetArea < 1 || targetArea > Engine::kAreaCount || targetArea == number_) {
        reportFatal(ErrorCode::BadArgument,
                    "no relation from " + from + " to work area " + std::to_string(targetArea) +
                        " is possible",
                    from);
    }
    WorkArea& target = engine_->area(targetArea);
    if (target.reaches(number_, 0)) {
        reportFatal(ErrorCode::BadArgument,
                    "a relation from " + from + " to work area " + std::to_string(targetArea) +
                        " would close a circle of relations",
                    from);
    }
    std::vector<int>& relations = state_->relations;
    if (std::find(relations.begin(), relations.end(), targetArea) == relations.end()) {
        relations.push_back(targetArea);
    }
    target.follow(atEnd() ? 0 : state_->recordNumber, 1);
}

bool WorkArea::reaches(int areaNumber, int depth) const {
    // Depth-first walk over relations, cut off past the number of areas.
    if (number_ == areaNumber) return true;
    if (depth > Engine::kAreaCount) return false;
    for (int target : state_->relations) {
        if (engine_->area(target).reaches(areaNumber, depth + 1)) return true;
    }
    return false;
}

void WorkArea::clearRelations() { state_->relations.clear(); }

// --- fields ---

int WorkArea::fieldCount() const { return hasTable() ? state_->table->fieldCount() : 0; }

std::string WorkArea::fieldName(int position) const {
    // Positions are 1-based; any other position gives an empty name.
    if (position < 1 || position > fieldCount()) return {};
    return state_->table->fieldSpec(position - 1).name;
}

std::optional<FieldRef> WorkArea::fieldAt(int position) const {
    if (position < 1 || position > fieldCount()) return std::nullopt;
    return state_->table->fieldRef(position - 1);
}

std::optional<FieldRef> WorkArea::findField(std::string_view name) const {
    if (!hasTable()) return std::nullopt;
    return state_->table->findField(name);
}

// On failure the report has the caller's severity; a Recoverable one returns nothing, so the
// caller must check.
std::optional<FieldRef> WorkArea::field(std::string_view name, Severity severity) const {
    requireTable();
    std::optional<FieldRef> found = state_->table->findField(name);
    if (!found) {
        const std::string& file = state_->table->fileName();
        report(ErrorCode::NoSuchField, severity,
               "no field " + inQuotes(name) + " in table " + inQuotes(file),
               std::string(name) + " of " + file);
    }
    return found;
}

FieldRef WorkArea::requireField(std::string_view name) const {
    return *field(name, Severity::Fatal);  // a fatal report does not return
}

void WorkArea::requireUsable(const FieldRef& f) const {
    // holds refuses a reference that is not one of this table's fields, such as one resolved in
    // another table's area. The message gives the 1-based field number and width.
    requireTable();
    if (state_->table->holds(f)) return;
    reportFatal(ErrorCode::BadArgument,
                "field number " + std::to_string(f.index + 1) + " of width " +
                    std::to_string(f.width) + " is no field of table " +
                    inQuotes(state_->table->fileName()),
                state_->table->fileName());
}

std::string_view WorkArea::text(FieldRef f) const {
    requireUsable(f);
    if (!f.readable()) {
        reportFatal(ErrorCode::BadArgument,
                    where(f) + " is " + fieldKindText(f.type) + ", which is not read as text",
                    subject(f));
    }
    // At the end the record number is out of range, so Table::text gives blanks.
    return state_->table->text(state_->recordNumber, f);
}

Number WorkArea::number(FieldRef f) const {
    requireUsable(f);
    if (!f.numeric) {
        reportFatal(ErrorCode::BadArgument,
                    where(f) + " is " + fieldKindText(f.type) + ", not a number", subject(f));
    }
    return state_->table->number(state_->recordNumber, f);
}

void WorkArea::setText(FieldRef f, std::string_view value) {
    requireUsable(f);
    // At the end nothing is stored and nothing is reported.
    if (atEnd()) return;
    reportStore(state_->table->setText(state_->recordNumber, f, value), f, value, false);
}

void WorkArea::setNumber(FieldRef f, const Number& value) {
    requireUsable(f);
    if (atEnd()) return;
    const Stored outcome = state_->table->setNumber(state_->recordNumber, f, value);
    // Only an outcome other than Whole is reported, so the number is formatted for the message
    // only then.
    if (outcome != Stored::Whole) reportStore(outcome, f, trimmedNumberText(value, f.decimals), true);
}

void WorkArea::setNumber(FieldRef f, double value) {
    setNumber(f, Number{value, kNoWidth, f.decimals});
}

// Reports what did not go in as given, after the field holds its final
// bytes, so that the run may go on or end from a consistent table.
void WorkArea::reportStore(Stored outcome, const FieldRef& f, std::string_view value,
                           bool numberGiven) {
    // A cut text is reported with the whole text as given. WrongType is fatal, while Cut and
    // LeftBlank let the run go on.
    if (outcome == Stored::Whole) return;
    const std::string where = this->where(f);
    switch (outcome) {
        case Stored::Cut:
            report(ErrorCode::TextTooLong, Severity::Recoverable,
                   "text too long for " + where + " (" + std::to_string(f.width) +
                       " characters), stored cut: " + inQuotes(value),
                   subject(f));
            break;
        case Stored::LeftBlank:
            report(ErrorCode::NumberTooWide, Severity::Recoverable,
                   "number " + std::string(value) + " too wide for " + where + " (width " +
                       std::to_string(f.width) + ", " + std::to_string(f.decimals) +
                       " decimals), left blank",
                   subject(f));
            break;
        case Stored::WrongType:
            reportFatal(ErrorCode::BadArgument,
                        where + " is " + fieldKindText(f.type) + ": " +
                            (numberGiven ? "a number" : "a text") + " cannot be stored in it",
                        subject(f));
        case Stored::Whole:
            break;
    }
}

std::string_view WorkArea::text(std::string_view name) const {
    requireTable();
    if (name.find_first_not_of(' ') == std::string_view::npos) return {};  // no name, no text
    return text(requireField(name));
}

Number WorkArea::number(std::string_view name) const { return number(requireField(name)); }

void WorkArea::setText(std::string_view name, std::string_view value) {
    setText(requireField(name), value);
}

void WorkArea::setNumber(std::string_view name, const Number& value) {
    setNumber(requireField(name), value);
}

// --- records ---

void WorkArea::appendBlank() {
    requireTable();
    // The area moves onto the new record, so related areas follow it as well.
    moveTo(state_->table->appendBlank());
}

void WorkArea::deleteRecord() {
    requireTable();
    // At the end there is no record to mark, so nothing changes.
    if (!atEnd()) state_->table->setDeleted(state_->recordNumber, true);
}

void WorkArea::recallRecord() {
    requireTable();
    if (!atEnd()) state_->table->setDeleted(state_->recordNumber, false);
}

bool WorkArea::isDeleted() const {
    return !atEnd() && state_->table->isDeleted(state_->recordNumber);
}

}  // namespace norvel
