#include "platform/storage/compound_file.h"
#include "platform/storage/external_reader.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t CreateMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

std::string Pattern(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(seed >> 16);
    }
    return bytes;
}

QByteArray Sha(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex();
}

// Every stream of the file as "name size sha256" lines, in the reader's order.
const char* ListStreams = R"(
import hashlib, sys, olefile
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
for entry in sorted(ole.listdir()):
    data = ole.openstream(entry).read()
    print(entry[0], len(data), hashlib.sha256(data).hexdigest())
)";

struct StreamCase {
    const char* Name;
    size_t Size;
};

QByteArray ExpectedListing(const std::vector<StreamCase>& cases) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (size_t i = 0; i < cases.size(); ++i)
        rows.emplace_back(cases[i].Name, Pattern(cases[i].Size, uint32_t(i)));
    std::sort(rows.begin(), rows.end());
    QByteArray listing;
    for (const auto& [name, bytes] : rows)
        listing += QByteArray::fromStdString(name) + " " + QByteArray::number(qulonglong(bytes.size())) +
                   " " + Sha(bytes) + "\n";
    return listing;
}

void WriteFile(const AnsiString& fileName, const std::vector<StreamCase>& cases) {
    TCompoundFileWriter writer(fileName, CreateMode);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string bytes = Pattern(cases[i].Size, uint32_t(i));
        writer.CreateStream(cases[i].Name, CreateMode).WriteBuffer(bytes.data(), int64_t(bytes.size()));
    }
    writer.Commit();
}

} // namespace

// Short streams live in the mini stream, long ones in sectors of their own; the sizes around the
// 4096-byte cutoff and the sector size are where a chain or a padding rule goes wrong. Nine
// megabytes need more allocation-table sectors than the header can list.
TEST(CompoundFileWriter, StreamsReadBackByteForByte) {
    if (!RequirePythonModule("olefile", "python3-olefile")) return;
    const std::vector<std::vector<StreamCase>> files = {
        {{"Workbook", 0}},
        {{"Workbook", 1}},
        {{"Workbook", 4095}},
        {{"Workbook", 4096}},
        {{"Workbook", 4097}},
        {{"Workbook", 3 * 1024 * 1024 + 17}},
        {{"Workbook", 9 * 1024 * 1024 + 5}},
        {{"a", 10},
         {"Bb", 64},
         {"Workbook", 5000},
         {"c", 0},
         {"SummaryInformation", 4095},
         {"d", 513},
         {"e", 65},
         {"ff", 200000},
         {"g", 3}},
    };
    QTemporaryDir dir;
    for (size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(f);
        const AnsiString fileName = dir.filePath(QString("f%1.xls").arg(f)).toStdString();
        WriteFile(fileName, files[f]);
        EXPECT_EQ(RunPython(ListStreams, {QString::fromStdString(fileName)}), ExpectedListing(files[f]));
    }
}

TEST(CompoundFileWriter, FailuresRaiseTheResultCode) {
    QTemporaryDir dir;
    const AnsiString inMissingFolder = dir.filePath("missing/book.xls").toStdString();
    const AnsiString fileName = dir.filePath("book.xls").toStdString();
    struct Case {
        const char* What;
        std::function<void()> Action;
        HRESULT Code;
    };
    const std::vector<Case> cases = {
        {"missing folder", [&] { TCompoundFileWriter(inMissingFolder, CreateMode); }, STG_E_PATHNOTFOUND},
        {"read-only mode", [&] { TCompoundFileWriter(fileName, STGM_READ); }, STG_E_INVALIDFLAG},
        {"slash in a name",
         [&] { TCompoundFileWriter(fileName, CreateMode).CreateStream("a/b", CreateMode); },
         STG_E_INVALIDNAME},
        {"name of 32 characters",
         [&] { TCompoundFileWriter(fileName, CreateMode).CreateStream(AnsiString(32, 'x'), CreateMode); },
         STG_E_INVALIDNAME},
        {"same name in other case",
         [&] {
             TCompoundFileWriter writer(fileName, CreateMode);
             writer.CreateStream("Workbook", CreateMode);
             writer.CreateStream("WORKBOOK", CreateMode);
         },
         STG_E_FILEALREADYEXISTS},
        {"existing file without create", [&] { TCompoundFileWriter(fileName, STGM_READWRITE); },
         STG_E_FILEALREADYEXISTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            c.Action();
            ADD_FAILURE() << "nothing raised";
        } catch (const EOleSysError& e) {
            EXPECT_EQ(e.ErrorCode(), c.Code);
            EXPECT_FALSE(e.Message().empty());
        }
    }
}

// A stream that shrinks and grows again reads zeros where its old data stood, within a block
// and across the blocks (of one huge page) it keeps its data in; a write past the end leaves
// zeros before it.
TEST(CompoundFileWriter, StreamGrowsWithZerosAfterShrinking) {
    const int64_t block = int64_t(BulkPageSize);
    for (const int64_t keep : {int64_t(0), int64_t(100), block - 3, block, block + 7}) {
        SCOPED_TRACE(keep);
        TStorageStream stream;
        const std::string data = Pattern(size_t(2 * block + 50), 1);
        stream.WriteBuffer(data.data(), int64_t(data.size()));
        stream.SetSize(keep);
        stream.Seek(keep + 10, soBeginning);
        stream.WriteBuffer("xy", 2);
        ASSERT_EQ(stream.Size(), keep + 12);
        std::string back(size_t(keep + 12), '?');
        stream.Seek(0, soBeginning);
        stream.ReadBuffer(back.data(), int64_t(back.size()));
        EXPECT_EQ(back.substr(0, size_t(keep)), data.substr(0, size_t(keep)));
        EXPECT_EQ(back.substr(size_t(keep), 10), std::string(10, '\0'));
        EXPECT_EQ(back.substr(size_t(keep + 10)), "xy");
        stream.SetSize(2 * block + 50);
        std::string tail(size_t(2 * block + 50 - keep - 12), '?');
        stream.Seek(keep + 12, soBeginning);
        stream.ReadBuffer(tail.data(), int64_t(tail.size()));
        EXPECT_EQ(tail, std::string(tail.size(), '\0'));
    }
}
