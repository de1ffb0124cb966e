// Writes dBase III tables as the sibling tool leaves them (records followed
// by an end-of-file byte), for the benchmark's generated inputs.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct DbfField {
    std::string name;  // at most 10 characters
    char type = 'C';   // 'C' or 'N'
    int width = 10;
    int decimals = 0;
};

class DbfWriter {
public:
    // Creates the file and writes its header for this many records.
    DbfWriter(const std::string& path, std::vector<DbfField> fields, long recordCount);
    ~DbfWriter();
    DbfWriter(const DbfWriter&) = delete;
    DbfWriter& operator=(const DbfWriter&) = delete;

    // A blank record to fill with setText / setNumber, then writeRecord.
    std::string& blankRecord();
    void setText(int field, std::string_view value);
    void setNumber(int field, double value);
    void writeRecord();
    // Adds the end-of-file byte and closes; false when a write failed.
    bool finish();

private:
    std::vector<DbfField> fields_;
    std::vector<int> offsets_;
    std::string record_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace bench
