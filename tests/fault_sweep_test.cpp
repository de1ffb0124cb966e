// The whole run on a copy of the sample folder with one file call failing:
// each kind of call in turn, at calls spread over the whole run, and reads
// of each file the run reads, from its first to its last. After each
// run: the failure is reported with the file and the system's reason (or
// the run is exactly a clean one), every table in the folder is whole, each
// input is as it was or as a completed run leaves it; then a clean run in
// the same folder leaves no temporary file and writes what a clean run
// writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "run/norvel.h"
#include "support/dbf_fixture.h"
#include "support/faulty_files.h"
#include "support/folder_run.h"
#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFiles;
using testing::folderBytes;
using testing::FolderBytes;
using testing::readBytes;
using testing::TempFolder;

const std::vector<std::string> kInputs = {"coocc.dbf", "words.dbf", "words2.dbf", "vq1.dbf"};

// A table is whole when its size is the header, the records the header
// counts, and at most the end-of-file byte.
std::string wholeTableProblem(const fs::path& file) {
    const std::string bytes = readBytes(file);
    if (bytes.size() < 32) return file.filename().string() + " is shorter than a header";
    const testing::DbfHeader header = testing::readDbfHeader(bytes);
    const std::size_t expected = header.headerLength + header.recordCount * header.recordLength;
    if (bytes.size() != expected && bytes.size() != expected + 1) {
        return file.filename().string() + " is " + std::to_string(bytes.size()) +
               " bytes, its header makes " + std::to_string(expected);
    }
    return {};
}

// The name a user knows for a file: a temporary version is named after the
// file it was to replace.
std::string shownName(const std::string& subject) {
    const std::string name = fs::path(subject).filename().string();
    const std::string replaced = temporaryVersionTarget(name);
    return replaced.empty() ? name : replaced;
}

struct Fault {
    FileCall kind;
    const char* name;
    int errorNumber;
};

const Fault kFaults[] = {
    {FileCall::Open, "open", EACCES},   {FileCall::Create, "create", EACCES},
    {FileCall::Write, "write", ENOSPC}, {FileCall::Flush, "flush", EIO},
    {FileCall::Rename, "rename", EACCES}, {FileCall::Remove, "remove", EACCES},
    {FileCall::Lookup, "lookup", EIO},  {FileCall::Lookup, "lookup", EACCES},
    {FileCall::KeepAccess, "keep access", EPERM},
};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name << " fails with " << strerrorname_np(fault.errorNumber);
}

const Fault kFailedRead{FileCall::Read, "read", EIO};

class FaultSweep : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(sample_ / "coocc.dbf")) GTEST_SKIP() << "no sample folder";
        for (const std::string& input : kInputs) {
            original_[input] = testing::withoutTableDate(readBytes(sample_ / input), input);
            completed_[input] = testing::withoutTableDate(readBytes(expected_ / input), input);
        }
        expectedFiles_ = folderBytes(expected_);
        // The number of calls of each kind in a clean run.
        const fs::path clean = folder_.path() / "clean";
        fs::copy(sample_, clean);
        testing::FolderRun result = testing::runInFolder(clean, counting_);
        ASSERT_EQ(result.status, ExitStatus::Completed) << result.errors;
        fs::remove_all(clean);
    }

    // Every k of the kind when the run makes few such calls, otherwise
    // `spread` calls evenly over the run, the first and the last among them.
    std::vector<long> callsToFail(FileCall kind, long spread) const {
        const long total = counting_.calls(kind);
        std::vector<long> ks;
        if (total <= spread) {
            for (long k = 1; k <= total; ++k) ks.push_back(k);
            return ks;
        }
        for (long i = 0; i < spread; ++i) ks.push_back(1 + i * (total - 1) / (spread - 1));
        return ks;
    }

    // The first, second, a middle and the last of a file's reads.
    static std::vector<long> readsToFail(long total) {
        std::set<long> ks = {1, 2, (total + 1) / 2, total};
        std::vector<long> chosen;
        for (long k : ks) {
            if (k >= 1 && k <= total) chosen.push_back(k);
        }
        return chosen;
    }

    // `file` empty: the k-th call of the kind on any file; otherwise the
    // k-th on that file.
    void checkOneFault(const Fault& fault, long k, const std::string& file = {}) {
        SCOPED_TRACE(std::string(fault.name) + " call " + std::to_string(k) +
                     (file.empty() ? "" : " on " + file) + " fails with " +
                     std::strerror(fault.errorNumber));
        const fs::path work = folder_.path() / "work";
        fs::remove_all(work);
        fs::copy(sample_, work);
        FaultyFiles faulty = file.empty() ? FaultyFiles(fault.kind, k, fault.errorNumber)
                                          : FaultyFiles(fault.kind, file, k, fault.errorNumber);
        const testing::FolderRun faulted = testing::runInFolder(work, faulty);
        ASSERT_TRUE(faulty.failed());
        SCOPED_TRACE("the call named " + faulty.failedSubject());

        if (faulted.status == ExitStatus::Completed) {
            // Nothing was reported: then nothing may have been lost either.
            EXPECT_EQ(faulted.errors, "");
            expectCleanState(work, "the faulty run completed without a report");
        } else {
            EXPECT_TRUE(faulted.status == ExitStatus::CompletedWithErrors || faulted.status == ExitStatus::Ended)
                << static_cast<int>(faulted.status);
            EXPECT_NE(faulted.errors.find(shownName(faulty.failedSubject())), std::string::npos)
                << "the file " << faulty.failedSubject() << " is not named:\n" << faulted.errors;
            // The system's text, read on in the sentence: lower-case first letter.
            std::string reason = std::strerror(fault.errorNumber);
            reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
            EXPECT_NE(faulted.errors.find(reason), std::string::npos)
                << "the reason is not named:\n" << faulted.errors;
            expectEachErrorOnce(faulted.errors);
            // The user's file is named, never the temporary version of it.
            EXPECT_EQ(faulted.errors.find(kTemporaryMarker), std::string::npos) << faulted.errors;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
            if (entry.path().extension() != ".dbf") continue;
            const std::string problem = wholeTableProblem(entry.path());
            EXPECT_TRUE(problem.empty()) << problem;
        }
        for (const std::string& input : kInputs) {
            const std::string now = testing::withoutTableDate(readBytes(work / input), input);
            EXPECT_TRUE(now == original_[input] || now == completed_[input])
                << input << " is neither as it was nor as a completed run leaves it";
        }

        FaultyFiles none;
        const testing::FolderRun clean = testing::runInFolder(work, none);
        EXPECT_EQ(clean.status, ExitStatus::Completed) << clean.errors;
        expectCleanState(work, "after a clean second run");
    }

    void expectCleanState(const fs::path& work, const std::string& when) {
        EXPECT_EQ(testing::folderDifferences(expectedFiles_, folderBytes(work)), "") << when;
    }

    static void expectEachErrorOnce(const std::string& errors) {
        std::set<std::string> lines;
        std::size_t start = 0;
        while (start < errors.size()) {
            const std::size_t end = errors.find('\n', start);
            const std::string line = errors.substr(start, end - start);
            EXPECT_TRUE(lines.insert(line).second) << "printed twice: " << line;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }

    const fs::path sample_ = fs::path(NORVEL_SOURCE_DIR) / "examples" / "sample";
    const fs::path expected_ = fs::path(NORVEL_SOURCE_DIR) / "tests" / "expected" / "sample";
    TempFolder folder_;
    FaultyFiles counting_;
    std::map<std::string, std::string> original_;
    std::map<std::string, std::string> completed_;
    FolderBytes expectedFiles_;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr long kSpread = 12;
#else
constexpr long kSpread = 50;
#endif

// One kind of call at a time, so that the kinds are swept side by side
// under a parallel test run.
class FaultSweepOfKind : public FaultSweep, public ::testing::WithParamInterface<Fault> {};

TEST_P(FaultSweepOfKind, FailingAnywhereLeavesWholeFilesAndIsReported) {
    const Fault& fault = GetParam();
    const std::vector<long> ks = callsToFail(fault.kind, kSpread);
    // A clean run of the sample folder removes nothing: every file is
    // replaced, not erased first.
    if (ks.empty()) GTEST_SKIP() << "a clean run makes no " << fault.name << " call to fail";
    for (long k : ks) {
        checkOneFault(fault, k);
        if (HasFatalFailure()) return;
    }
    std::printf("%zu failed %s calls tried\n", ks.size(), fault.name);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfFileCall, FaultSweepOfKind, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& each) {
                             std::string name = std::string(each.param.name) + "_" +
                                                strerrorname_np(each.param.errorNumber);
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A run removes few files (every file is replaced, not erased first), so
// the floor counts on the other kinds.
TEST_F(FaultSweep, TheSweepReachesFarIntoTheRun) {
    std::size_t tried = 0;
    for (const Fault& fault : kFaults) tried += callsToFail(fault.kind, kSpread).size();
    EXPECT_GE(tried, 7u * 12u) << "the sweep must reach far into the run";
}

// A read that fails is never taken for the end of the file: whichever file
// it is, the run names it and the reason, or is exactly a clean run.
TEST_F(FaultSweep, AReadThatFailsOnAnyFileIsReportedAndNeverTakenForTheEnd) {
    const std::map<std::string, long>& reads = counting_.callsByFile(FileCall::Read);
    // The inputs, the working copies and the capture file are all read
    // through the seam.
    for (const char* file : {"words.dbf", "vq1.dbf", "words2.dbf", "coocc.dbf", "geo.txt", "geo2.txt",
                             "temp.txt", "inp_gps.txt", "inp2.txt"}) {
        EXPECT_TRUE(reads.contains(file)) << file << " is not read through the file seam";
    }
    long tried = 0;
    for (const auto& [file, total] : reads) {
        for (long k : readsToFail(total)) {
            checkOneFault(kFailedRead, k, file);
            if (HasFatalFailure()) return;
            ++tried;
        }
    }
    std::printf("%ld failed reads tried on %zu files\n", tried, reads.size());
}

}  // namespace
}  // namespace norvel
