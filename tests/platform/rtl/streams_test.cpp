/*
 * Checks the memory, string, file and resource streams through the interface they share. Read and
 * Write report how many bytes they moved, while ReadBuffer and WriteBuffer raise when they can't
 * move them all; the helpers below use the raising pair. Much of the rest concerns the position: a
 * memory stream lets it lie outside the data, a string stream holds it inside, and a file stream
 * raises on a seek before the start. Error texts are compared whole, in code page 936, and file
 * tests work in a temporary folder.
 */
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <QResource>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Takes the bytes straight from memory with an explicit size, so zeros inside count and the
// stream's position does not move.
AnsiString contents(const TCustomMemoryStream& stream) {
    return AnsiString(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// Writes the bytes of the view without a terminating zero, and raises if they can't all be
// written.
void write(TStream& stream, std::string_view bytes) {
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// Returns exactly count bytes or raises EReadError; a short result is not possible.
AnsiString read(TStream& stream, int64_t count) {
    AnsiString bytes(size_t(count), '\0');
    stream.ReadBuffer(bytes.data(), count);
    return bytes;
}

// The caller names E and the compiler deduces the action. An exception of another type is not
// caught here and fails the test.
template <class E> AnsiString messageOf(auto action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    // Matches none of the expected messages, so an action that raises nothing fails the
    // comparison.
    return "(nothing raised)";
}

class FileStreamTest : public ::testing::Test {
  protected:
    // Stream file names are in code page 936, so the folder's path is converted first. An empty
    // name gives the folder itself with a slash at the end.
    AnsiString path(std::string_view name) const {
        return cp936::FromUnicode(FDir.path()) + "/" + AnsiString(name);
    }
    // Reads with the standard library, so that what TFileStream wrote is not checked by
    // TFileStream itself.
    static std::string diskBytes(const AnsiString& name) {
        std::ifstream in(cp936::ToUtf8(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    QTemporaryDir FDir;
};

} // namespace

TEST(MemoryStream, ShortDataRaisesAndReadSaysWhatItMoved) {
    TMemoryStream stream;
    write(stream, "abc");
    stream.SetPosition(1);
    char buffer[8];
    // Position 1 of 3 leaves two bytes: Read moves those and says so, and the next call returns 0
    // without raising.
    EXPECT_EQ(stream.Read(buffer, 8), 2);
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    stream.SetPosition(1);
    EXPECT_EQ(messageOf<EReadError>([&] { stream.ReadBuffer(buffer, 3); }), KX_ANSI("读取数据时出错：数据不完整或已损坏。"));
    EXPECT_EQ(stream.Position(), 3); // what was there was moved, as by Read
    stream.SetPosition(0);
    stream.ReadBuffer(buffer, 3); // up to the last byte exactly
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(stream.Position(), 3);
    stream.SetPosition(10); // past the end: both stay as they are
    EXPECT_EQ(stream.Position(), 10);
    EXPECT_EQ(stream.Size(), 3);
    EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError);
    stream.SetPosition(-2); // before the start: nothing to read, nothing written
    EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError);
    EXPECT_EQ(messageOf<EWriteError>([&] { stream.WriteBuffer("x", 1); }), KX_ANSI("写入数据时出错：磁盘可能已满或不能写入。"));
    // The failed write has left the data as it was.
    EXPECT_EQ(contents(stream), "abc");
}

TEST(MemoryStream, PatchingInTheMiddleKeepsTheRest) {
    // A placeholder is written, the data after it, then the placeholder is patched.
    TMemoryStream stream;
    write(stream, "head");
    const int64_t placeholder = stream.Position();
    write(stream, "0000tail");
    stream.SetPosition(placeholder);
    write(stream, "1234");
    // After the patch the position is 4 + 4 = 8, on the "t" of "tail"; without this seek the "!"
    // would replace it.
    stream.Seek(0, soEnd);
    write(stream, "!");
    EXPECT_EQ(contents(stream), "head1234tail!");
    EXPECT_EQ(stream.Size(), 13);
}

TEST(MemoryStream, SetSizeTruncatesAndWritingPastTheEndFillsWithZeros) {
    TMemoryStream stream;
    write(stream, "abcdef");
    stream.SetSize(3);
    EXPECT_EQ(stream.Position(), 3); // was past the new end
    EXPECT_EQ(contents(stream), "abc");
    stream.SetPosition(1);
    stream.SetSize(2);
    EXPECT_EQ(stream.Position(), 1); // inside: unchanged
    // The size is 2, so this puts the position at 4, and the write below has to fill bytes 2 and 3
    // with zeros.
    stream.Seek(2, soEnd);
    write(stream, "z");
    // The length is given because a plain C string would end at the first zero.
    EXPECT_EQ(contents(stream), AnsiString("ab\0\0z", 5));
    EXPECT_THROW(stream.SetSize(-1), EStreamError);
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
}

// The stream's own bytes written onto its end or past it, when growing moves its memory.
TEST(MemoryStream, WritingItsOwnBytesWhileGrowing) {
    // With gap 0 the write starts at byte 8 and the stream ends up 14 bytes long; with gap 3 it
    // starts at 11, after three zeros, and the length is 17.
    for (const int64_t gap : {0, 3}) {
        SCOPED_TRACE(gap);
        TMemoryStream stream;
        write(stream, "abcdefgh");
        stream.Seek(gap, soEnd);
        stream.WriteBuffer(stream.Memory() + 2, 6);
        EXPECT_EQ(contents(stream), "abcdefgh" + AnsiString(size_t(gap), '\0') + "cdefgh");
    }
}

// The room a stream keeps after shrinking or clearing still holds the old bytes: growing again,
// by size or by a write past the end, must show zeros there.
TEST(MemoryStream, RoomKeptFromEarlierContentReadsAsZeros) {
    TMemoryStream stream;
    write(stream, "abcdefgh");
    stream.SetSize(2);
    // Bytes 2 to 4 held "cde" before the stream was cut to two.
    stream.SetSize(5);
    EXPECT_EQ(contents(stream), AnsiString("ab\0\0\0", 5));
    stream.Clear();
    // The same by way of a write: bytes 0 to 2 held letters before Clear, and the write at 3 skips
    // over them.
    stream.SetPosition(3);
    write(stream, "z");
    EXPECT_EQ(contents(stream), AnsiString("\0\0\0z", 4));
}

TEST(MemoryStream, CopyFrom) {
    TStringStream source("0123456789");
    TMemoryStream target;
    source.SetPosition(7);
    EXPECT_EQ(target.CopyFrom(source, 0), 10); // 0: everything, from the start
    EXPECT_EQ(contents(target), "0123456789");
    EXPECT_EQ(source.Position(), 10);

    source.SetPosition(2);
    target.SetPosition(8);
    // Takes "234" from position 2 and puts it at 8, so it replaces "89" and makes the target one
    // byte longer.
    EXPECT_EQ(target.CopyFrom(source, 3), 3); // from the current positions of both
    EXPECT_EQ(contents(target), "01234567234");

    source.SetPosition(8);
    // Two bytes are left from position 8, fewer than the five asked for, so the copy raises and
    // does not return a smaller count.
    EXPECT_THROW(target.CopyFrom(source, 5), EReadError);

    TMemoryStream empty;
    EXPECT_EQ(target.CopyFrom(empty, 0), 0);

    // Larger than one copy buffer.
    TMemoryStream big;
    big.SetSize(200000);
    // Marks the very last byte, so a copy that drops its final, partly filled round is noticed.
    big.Memory()[199999] = 7;
    TMemoryStream copy;
    EXPECT_EQ(copy.CopyFrom(big, 0), 200000);
    EXPECT_EQ(copy.Memory()[199999], 7);
}

TEST(MemoryStream, LoadAndSaveTakeTheWholeStream) {
    TStringStream source("whole");
    // The position is moved off the start on purpose: loading and saving must take all the data
    // wherever the position stands.
    source.SetPosition(3);
    TMemoryStream stream;
    write(stream, "old contents");
    // The old contents are longer than the new ones, so a remainder would show if they were not
    // dropped.
    stream.LoadFromStream(source);
    EXPECT_EQ(contents(stream), "whole");
    EXPECT_EQ(stream.Position(), 0);
    // Source and target are the same stream; emptying the target before reading would lose the
    // data.
    stream.LoadFromStream(stream);
    EXPECT_EQ(contents(stream), "whole");

    TStringStream saved;
    stream.SetPosition(4);
    stream.SaveToStream(saved);
    EXPECT_EQ(saved.DataString(), "whole");
}

TEST(StringStream, WritesOverwriteAndPositionsStayInside) {
    TStringStream stream("abcdef");
    stream.SetPosition(2);
    stream.WriteString("XY");
    EXPECT_EQ(stream.DataString(), "abXYef");
    // Ten characters are asked for and two are left: the rest is returned and nothing is raised.
    EXPECT_EQ(stream.ReadString(10), "ef");
    // The position is 6, the end, and stays there: 6 + 5 is held to the size. The next seek, 6 -
    // 10, is held to 0.
    EXPECT_EQ(stream.Seek(5, soCurrent), 6);
    EXPECT_EQ(stream.Seek(-10, soEnd), 0);
    EXPECT_EQ(stream.Seek(-2, soEnd), 4);
    // Starts at 4, so "12" replaces "ef" and "3" is added.
    stream.WriteString("123");
    EXPECT_EQ(stream.DataString(), "abXY123");
    stream.SetSize(2);
    EXPECT_EQ(stream.DataString(), "ab");
    EXPECT_EQ(stream.Position(), 2);
}

TEST_F(FileStreamTest, WritesReadsAndPatchesAFile) {
    const AnsiString name = path(KX_ANSI("报表.dat"));
    {
        // The block closes the file before its bytes are read from the disk.
        TFileStream file(name, fmCreate);
        write(file, "0123456789");
        EXPECT_EQ(file.Size(), 10);
        // The position was 10 and is pulled back to the new end, 6.
        file.SetSize(6);
        EXPECT_EQ(file.Position(), 6);
    }
    EXPECT_EQ(diskBytes(name), "012345");
    EXPECT_TRUE(std::filesystem::exists(cp936::ToUtf8(name)));
    {
        // This mode keeps the contents, unlike fmCreate, so two bytes can be patched in place.
        TFileStream file(name, fmOpenReadWrite | fmShareExclusive);
        file.SetPosition(2);
        write(file, "ab");
        file.Seek(-1, soEnd);
        EXPECT_EQ(read(file, 1), "5");
    }
    TFileStream file(name, fmOpenRead);
    EXPECT_EQ(read(file, 6), "01ab45");
    EXPECT_THROW(read(file, 1), EReadError);
    char byte = 'x';
    // Write reports 0 bytes moved and does not raise.
    EXPECT_EQ(file.Write(&byte, 1), 0); // opened for reading only
    EXPECT_EQ(file.FileName(), name);
}

TEST_F(FileStreamTest, FailuresNameTheFileAndTheReason) {
    const AnsiString missing = path(KX_ANSI("无此文件.txt"));
    EXPECT_EQ(messageOf<EFOpenError>([&] { TFileStream(missing, fmOpenRead); }),
              KX_ANSI("无法打开文件“") + missing + KX_ANSI("”：文件或文件夹不存在。"));
    // Creating a file does not create the folder it should lie in.
    const AnsiString underMissingFolder = path("no-folder/new.txt");
    EXPECT_EQ(messageOf<EFCreateError>([&] { TFileStream(underMissingFolder, fmCreate); }),
              KX_ANSI("无法创建文件“") + underMissingFolder + KX_ANSI("”：文件或文件夹不存在。"));
    // A folder exists but can't be opened as a file, so the reason given differs from that for a
    // missing one.
    const AnsiString folder = path("");
    EXPECT_EQ(messageOf<EFOpenError>([&] { TFileStream(folder, fmOpenRead); }),
              KX_ANSI("无法打开文件“") + folder + KX_ANSI("”：这是一个文件夹，不是文件。"));

    TFileStream file(path("seek.dat"), fmCreate);
    // A memory stream accepts a position before the start and fails on the next transfer; a file
    // stream raises at the seek itself.
    EXPECT_THROW(file.Seek(-1, soBeginning), EOSError);
}

TEST_F(FileStreamTest, MemoryStreamFilesRoundTrip) {
    TMemoryStream stream;
    // The zero, the CRLF and the bytes above 7F would show a save or load that treats the data as
    // text. The length of 10 keeps the zero from ending it.
    write(stream, AnsiString("bytes\0\r\n\xD6\xD0", 10));
    stream.SaveToFile(path("saved.bin"));
    TMemoryStream loaded;
    loaded.LoadFromFile(path("saved.bin"));
    EXPECT_EQ(contents(loaded), contents(stream));
    EXPECT_THROW(loaded.LoadFromFile(path("missing.bin")), EFOpenError);
}

TEST(ResourceStream, ReadsCompiledDataOnly) {
    // A fatal assertion, since the checks below need the resource file to be registered.
    ASSERT_TRUE(QResource::registerResource(KX_TEST_FIXTURES "/streams/sample.rcc"));
    TResourceStream stream(":/kxtest/sample.bin");
    EXPECT_EQ(contents(stream), "resource bytes\r\n\xD6\xD0");
    // A new resource stream stands at its start, and reading works as in other streams.
    EXPECT_EQ(read(stream, 8), "resource");
    EXPECT_EQ(messageOf<EStreamError>([&] { write(stream, "x"); }),
              KX_ANSI("资源数据流是只读的，不能写入。"));
    // Changing the size is refused like writing, even though 0 would need no new data.
    EXPECT_THROW(stream.SetSize(0), EStreamError);

    EXPECT_EQ(messageOf<EResNotFound>([] { TResourceStream(":/kxtest/none.bin"); }),
              KX_ANSI("找不到资源 :/kxtest/none.bin。"));
    // A plain name is never taken for a file on the disk.
    EXPECT_THROW(TResourceStream(KX_TEST_FIXTURES "/streams/sample.rcc"), EResNotFound);
}
