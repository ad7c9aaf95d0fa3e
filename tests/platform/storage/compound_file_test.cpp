#include "platform/storage/compound_file.h"
#include "platform/storage/external_reader.h"
#include "platform/rtl/codepage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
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
        {"existing file without create",
         [&] {
             QFile(cp936::ToUnicode(fileName)).open(QIODevice::WriteOnly); // the file takes its name only on commit
             TCompoundFileWriter(fileName, STGM_READWRITE);
         },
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

// The first stream goes straight into the file. Written in pieces (short ones gathered, long
// ones at once), patched behind its end, grown past its end, shrunk and grown again (zeros where
// data or an earlier commit's directory stood) and read back, it holds what a stream in memory
// would hold after the same calls, at every commit: in place while long, in the mini stream
// once short.
TEST(CompoundFileWriter, FirstStreamInTheFileMatchesOneInMemory) {
    if (!RequirePythonModule("olefile", "python3-olefile")) return;
    QTemporaryDir dir;
    const AnsiString fileName = dir.filePath("first.xls").toStdString();
    TCompoundFileWriter writer(fileName, CreateMode);
    TStream& first = writer.CreateStream("Workbook", CreateMode);
    TStream& second = writer.CreateStream("Other", CreateMode);
    second.WriteBuffer("other", 5);
    TStorageStream model;
    const auto both = [&](const std::function<void(TStream&)>& step) {
        step(first);
        step(model);
        ASSERT_EQ(first.Size(), model.Size());
        ASSERT_EQ(first.Position(), model.Position());
    };
    const auto write = [&](int64_t at, const std::string& bytes) {
        both([&](TStream& s) {
            s.Seek(at, soBeginning);
            s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        });
    };
    const auto commitAndCompare = [&](const char* when) {
        SCOPED_TRACE(when);
        writer.Commit();
        std::string bytes(size_t(model.Size()), '\0');
        model.CopyOut(0, bytes.data(), model.Size());
        const QByteArray expected = "Other 5 " + Sha("other") + "\nWorkbook " +
                                    QByteArray::number(qulonglong(bytes.size())) + " " + Sha(bytes) + "\n";
        EXPECT_EQ(RunPython(ListStreams, {QString::fromStdString(fileName)}), expected);
        // Byte for byte the file of the same streams written at once: nothing of an earlier
        // commit is left after the end.
        const AnsiString freshName = dir.filePath("fresh.xls").toStdString();
        {
            TCompoundFileWriter fresh(freshName, CreateMode);
            fresh.CreateStream("Workbook", CreateMode).WriteBuffer(bytes.data(), int64_t(bytes.size()));
            fresh.CreateStream("Other", CreateMode).WriteBuffer("other", 5);
            fresh.Commit();
        }
        QFile ours(QString::fromStdString(fileName)), theirs(QString::fromStdString(freshName));
        ASSERT_TRUE(ours.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
        EXPECT_TRUE(ours.readAll() == theirs.readAll());
    };
    for (int i = 0; i < 300; ++i) // short records, gathered
        write(model.Size(), Pattern(size_t(1 + i % 40), uint32_t(i)));
    write(model.Size(), Pattern(200000, 7)); // at once
    write(12, "patch");                       // behind the end
    write(model.Size() + 5000, "tail");       // past the end
    std::string piece(300, '?'), expectedPiece(300, '!');
    first.Seek(9, soBeginning);
    first.ReadBuffer(piece.data(), 300);
    model.Seek(9, soBeginning);
    model.ReadBuffer(expectedPiece.data(), 300);
    EXPECT_EQ(piece, expectedPiece);
    commitAndCompare("long");
    both([](TStream& s) { s.SetSize(150000); });
    write(160000, "after the old directory");
    commitAndCompare("shrunk and grown past its old data");
    both([](TStream& s) { s.SetSize(3000); });
    commitAndCompare("short");
    write(3000, Pattern(10000, 9));
    commitAndCompare("long again, in memory");
}
