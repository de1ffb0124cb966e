#include "run/input_checks.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <vector>
#include <string>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/text.h"
#include "run/input_tables.h"
#include "run/run_files.h"
#include "run/work_areas.h"

namespace norvel {

namespace {

constexpr std::string_view kGeocoderFile = "geo.txt";

// What the name of the matrix is. The name is there unless the system finds
// nothing by it: a link that leads to nothing is there, as is a name that
// cannot be looked at.
struct MatrixName {
    Status looked;
    bool linkToNothing = false;
    bool present = false;
};

MatrixName lookUpMatrix(Run& run) {
    FileInfo info;
    MatrixName name;
    name.looked = run.files.lookup(kMatrixTable, info);
    name.linkToNothing = !name.looked.ok() && name.looked.errorNumber() == ENOENT && info.isLink;
    name.present = name.looked.ok() || name.looked.errorNumber() != ENOENT || name.linkToNothing;
    return name;
}

// A matrix whose name is there but leads to no file ends the run as a table
// that cannot be opened; what is there (a folder, a pipe) is told when the
// table is opened.
void requireMatrixFile(Run& run, const MatrixName& name) {
    if (name.looked.ok()) return;
    const std::string why = name.linkToNothing ? "it is a symbolic link to a file that is not there"
                                               : name.looked.reason();
    reportFatal(run.errors, ErrorCode::CannotOpenTable,
                "cannot open table " + inQuotes(kMatrixTable) + ": " + why, std::string(kMatrixTable));
}

// A table the run changes in place is replaced by a new version of it. One
// the run may not write (the system refuses it, or nobody has the right to
// write it, which binds an administrator's run too) ends the run here, as a
// refused write would, before any input is changed.
void requireWritable(Run& run, std::string_view file) {
    FileInfo info;
    const Status looked = run.files.lookup(file, info);
    if (!looked.ok()) {
        reportFatal(run.errors, ErrorCode::CannotOpenTable, looked.toString(), std::string(file));
    }
    if (info.writable) return;
    const std::string why = info.whyNotWritable.empty() ? "" : " (" + std::string(info.whyNotWritable) + ")";
    reportFatal(run.errors, ErrorCode::CannotWriteTable,
                "cannot write table " + inQuotes(file) + ": " +
                    Status::failure(EACCES, "write", file).reason() + why +
                    "; the run changes this table in place, so it ends before any input is changed",
                std::string(file));
}

// Where a name's file lies: its folder (by identity) and its name there; a
// symbolic link is followed.
struct Landing {
    std::string_view name;
    bool written = false;
    bool isLink = false;
    std::string linkTarget;
    std::uint64_t folderDevice = 0;
    std::uint64_t folderInode = 0;
    std::string fileName;

    bool sameFile(const Landing& other) const {
        return folderDevice == other.folderDevice && folderInode == other.folderInode &&
               fileName == other.fileName;
    }
};

// The identities of the folders looked at, by path: most names lie in the
// working folder.
using FolderIdentities = std::map<std::string, std::optional<FileIdentity>>;

// Unknown (nullopt) when the name or its folder cannot be looked at, or a
// link leads nowhere: then nothing can be written through it either.
std::optional<Landing> landingOf(Run& run, std::string_view name, bool written, FolderIdentities& folders) {
    FileInfo info;
    const Status looked = run.files.lookup(name, info);
    if (!looked.ok() && !(looked.errorNumber() == ENOENT && (!info.isLink || !info.linkTarget.empty()))) {
        return std::nullopt;
    }
    // No regular file (a device such as /dev/null, a pipe) is ever written:
    // its name is told of as such when it is written.
    if (looked.ok() && info.kind != FileKind::Regular) return std::nullopt;
    Landing landing;
    landing.name = name;
    landing.written = written;
    landing.isLink = info.isLink;
    landing.linkTarget = info.linkTarget;
    PathParts where = info.isLink ? splitPath(info.linkTarget) : PathParts{".", std::string(name)};
    landing.fileName = std::move(where.name);
    const auto [known, added] = folders.try_emplace(where.folder);
    if (added) {
        FileInfo folderInfo;
        if (run.files.lookup(where.folder, folderInfo).ok()) known->second = folderInfo.identity;
    }
    if (!known->second) return std::nullopt;
    landing.folderDevice = known->second->device;
    landing.folderInode = known->second->inode;
    return landing;
}

std::string sharedFileText(const Landing& link, const Landing& other) {
    const RunFile* written = findRunFile(other.name);
    const char* what = written && written->role == RunFileRole::ChangedInput ? "which the run reads and changes"
                       : other.written                                        ? "which the run also writes"
                                                                              : "which the run reads";
    return "cannot write " + inQuotes(link.name) + ": it is a symbolic link to the same file as " +
           inQuotes(other.name) + " (" + inQuotes(shownPath(link.linkTarget)) + "), " + what;
}

// A symbolic link among the names the run reads and writes that leads to
// the file of another of them would have the run write over its own input,
// or write one output over another: the run ends before any input is
// changed. (A hard link needs nothing: a new version is renamed into the
// name's place, which leaves the other name's file as it was.)
void requireSeparateFiles(Run& run) {
    std::vector<Landing> landings;
    FolderIdentities folders;
    for (const std::string_view read : {kGeocoderFile, kDisplayTable}) {
        if (auto landing = landingOf(run, read, false, folders)) landings.push_back(std::move(*landing));
    }
    for (const RunFile& file : runFiles()) {
        if (auto landing = landingOf(run, file.name, true, folders)) landings.push_back(std::move(*landing));
    }
    for (std::size_t i = 0; i < landings.size(); ++i) {
        for (std::size_t j = i + 1; j < landings.size(); ++j) {
            const Landing& a = landings[i];
            const Landing& b = landings[j];
            if (!(a.isLink || b.isLink) || !(a.written || b.written) || !a.sameFile(b)) continue;
            // Told from the side of the name written through a link.
            const bool fromA = a.isLink && (a.written || !b.isLink);
            const Landing& link = fromA ? a : b;
            const Landing& other = fromA ? b : a;
            const std::string text =
                link.written ? sharedFileText(link, other)
                             : "cannot write " + inQuotes(other.name) + ": " + inQuotes(link.name) +
                                   ", which the run reads, is a symbolic link to it (" +
                                   inQuotes(shownPath(link.linkTarget)) + ")";
            reportFatal(run.errors, ErrorCode::CannotWriteOutput,
                        text + "; the run ends before any input is changed", std::string(link.name));
        }
    }
}

// A table, index or working file that the run cannot write (a name that
// leads to a device or a pipe, a link not followed, a link into a folder
// that is not there) would end the run in the middle, after it had changed
// its inputs: it ends it here instead. An output that no later step reads
// is only reported when it is written, and the run goes on.
void requireNeededFilesReplaceable(Run& run, bool withMatrix) {
    for (const RunFile& file : runFiles()) {
        if (file.when == RunFileWhen::WithMatrix && !withMatrix) continue;
        const bool table = file.role == RunFileRole::Table || file.role == RunFileRole::Index;
        if (!table && file.role != RunFileRole::WorkingFile && file.role != RunFileRole::Output) continue;
        const Status replaceable = checkReplaceable(run.files, file.name);
        if (replaceable.ok()) continue;
        reportFatal(run.errors, table ? ErrorCode::CannotWriteTable : ErrorCode::CannotWriteOutput,
                    replaceable.toString() +
                        "; the run needs this file for its later steps, so it ends before any input is changed",
                    std::string(file.name));
    }
}

struct TableShape {
    long records = 0;
    int fields = 0;
};

// Every cell of the matrix is read, its diagonal written and its rows
// exported: a column of a kind the engine cannot read (a memo, ...) ends the
// run here, before the diagonal is changed. Character columns are only
// reported, when the matrix is prepared.
void requireReadableColumns(Run& run, WorkArea& matrix, std::string_view file) {
    for (int position = 1; position <= matrix.fieldCount(); ++position) {
        const std::optional<FieldRef> column = matrix.fieldAt(position);
        if (!column || column->readable()) continue;
        const std::string name = matrix.fieldName(position);
        reportFatal(run.errors, ErrorCode::BadArgument,
                    "co-occurrence matrix \"" + std::string(file) + "\": column \"" + name +
                        "\" is " + fieldKindText(column->type) + ", which cannot hold a count",
                    "column " + name + " of " + std::string(file));
    }
}

// Opens the table in its own area, checks the needed fields and closes it.
// A table that cannot be opened, or lacks a needed field, ends the run.
TableShape checkTable(Run& run, int area, std::string_view baseName,
                                     std::span<const NeededField> needed) {
    Engine& engine = run.engine;
    engine.selectArea(area);
    engine.openTable(baseName);
    WorkArea& table = engine.current();
    const std::string file = withExtension(baseName, ".dbf");
    for (const NeededField& field : needed) requireFieldFor(table, run.errors, file, field);
    if (area == kMatrixArea) requireReadableColumns(run, table, file);
    const TableShape shape{table.recordCount(), table.fieldCount()};
    engine.closeTable();
    return shape;
}

void reportNothingToRead(Run& run, const std::string& text, std::string_view file) {
    run.errors.report(RunError{ErrorCode::NothingToRead, text, Severity::Recoverable,
                               std::string(file)});
}

// One record per variable: the partners whose variable has no record end
// the scans that reach them, so their links are never read.
void reportShortMatrix(Run& run, const TableShape& matrix) {
    if (matrix.records >= matrix.fields) return;
    const long first = matrix.records + 1;
    const std::string variables =
        first == matrix.fields ? "variable " + std::to_string(first)
                               : "variables " + std::to_string(first) + " to " +
                                     std::to_string(matrix.fields);
    reportNothingToRead(run,
                        "co-occurrence matrix \"coocc.dbf\" has " +
                            std::to_string(matrix.records) + " records for " +
                            std::to_string(matrix.fields) + " variables: the links of " +
                            variables + " are not read",
                        "coocc.dbf");
}

constexpr char kNoPlaceToMap[] =
    "; there is no place to map, and every map, network and city output is written without places";

// Why the geocoder output gave no place.
std::string whyNoPlace(Run& run) {
    const Status& unread = run.vars.geocoderRead;
    if (!unread.ok() && unread.errorNumber() != ENOENT) return "cannot be read: " + unread.reason();
    FileInfo info;
    if (const Status looked = run.files.lookup(kGeocoderFile, info); !looked.ok()) {
        return "cannot be read: " + looked.reason();
    }
    if (info.kind == FileKind::Folder) return "is a folder, not a file";
    FileHandle file;
    const Status opened = openFile(run.files, kGeocoderFile, file);
    if (!opened.ok()) return "cannot be read: " + opened.reason();
    if (info.identity.size == 0) return "is empty";
    return "holds no place: no line after its header row gives a position other than 0, 0";
}

}  // namespace

void checkInputTables(Run& run) {
    // Every table is opened and checked before any is used, so that a table
    // that cannot serve ends the run while every input is as it was. The
    // matrix comes last: the next phase opens it again at once, and the
    // engine then takes it as it is.
    const TableShape words = checkTable(run, kWordArea, baseNameOf(kWordTable), kWordTableFields);
    const TableShape countries = checkTable(run, kCountryArea, baseNameOf(kCountryTable), kCountryTableFields);
    const TableShape display = checkTable(run, kDisplayArea, baseNameOf(kDisplayTable), kDisplayTableFields);
    std::optional<TableShape> matrix;
    const MatrixName matrixName = lookUpMatrix(run);
    if (matrixName.present) {
        requireMatrixFile(run, matrixName);
        matrix = checkTable(run, kMatrixArea, baseNameOf(kMatrixTable), {});
    }
    requireNeededFilesReplaceable(run, matrix.has_value());
    requireSeparateFiles(run);
    for (const RunFile& file : runFiles()) {
        if (file.role != RunFileRole::ChangedInput) continue;
        if (file.name == kMatrixTable && !matrix) continue;
        requireWritable(run, file.name);
    }

    if (words.records == 0) {
        reportNothingToRead(run,
                            "word table \"words.dbf\" has no record: no place can be matched "
                            "to a word, so every place's word stays blank and only the first "
                            "place is kept",
                            "words.dbf");
    }
    if (countries.records == 0) {
        reportNothingToRead(run,
                            "country table \"vq1.dbf\" has no record: no place can be matched "
                            "to a word, so there is no place to map",
                            "vq1.dbf");
    }
    if (display.records == 0) {
        reportNothingToRead(run,
                            "word display table \"words2.dbf\" has no record: no variable has a "
                            "display text, so every place's word stays blank and only the "
                            "first place is kept",
                            "words2.dbf");
    }
    if (matrix) reportShortMatrix(run, *matrix);
}

bool cooccurrenceMatrixPresent(Run& run) { return lookUpMatrix(run).present; }

void reportNoPlace(Run& run) {
    reportNothingToRead(run,
                        "geocoder output \"" + std::string(kGeocoderFile) + "\" " + whyNoPlace(run) +
                            kNoPlaceToMap,
                        kGeocoderFile);
}

void reportNoPlaceMatched(Run& run) {
    reportNothingToRead(run,
                        "geocoder output \"" + std::string(kGeocoderFile) +
                            "\" has places, but no geocoded line matched a word: no place's "
                            "name (the third comma-separated column) is a country key of "
                            "\"vq1.dbf\"" +
                            kNoPlaceToMap,
                        kGeocoderFile);
}

}  // namespace norvel
