#include "core/report/page_list.h"
#include "core/report/page_limit.h"

#include "core/base/load_damage.h"
#include "core/base/object_factory.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/styles.h"
#include "core/base/text_too_long.h"
#include "core/datasource/dictionary.h"
#include "core/objects/subreport_view.h"
#include "core/pages/dialog_page.h"
#include "core/report/report.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <utility>

namespace {

constexpr int LastPageKindVersion = 50; // page records named their kind by a byte up to here
constexpr int MaxPageIndex = KXMaxLayoutPages - 1; // object records name their page in one byte
constexpr int TooManyPagesMessage = 47913; // "报表有 %d 页，多于一个报表最多能容纳的 %d 页，..."
constexpr size_t LongestClassName = 255;
constexpr int RecordsFoundAgainText = 47760; // "%s: 记录长度与实际内容不符，后面的记录已重新找到并读出"
constexpr int RestLostText = 47761;          // "%s 之后的内容无法读出，后面的对象已丢失"
constexpr int NextRecordDamagedText = 47799; // "%s 之后的对象记录已损坏，已跳过；后面的记录已重新找到并读出"

// The framing of an object record between its type code and the object's own record.
struct ObjectFrame {
    AnsiString ClassName;
    uint32_t End = 0; // absolute position after the record; 0 when the writer gave none
    uint8_t PageIndex = 0;
};

bool IsIdentifier(const AnsiString& text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The class names writers put in records: T and an identifier.
bool IsClassName(const AnsiString& text) {
    return !text.empty() && text[0] == 'T' && IsIdentifier(text);
}

// An end position can only lie after the framing and within the stream; 0 means none. `shift`
// is how far the records lie from where their end positions put them, after damage that
// moved them.
bool PlausibleEnd(uint32_t end, int64_t shift, const TStream& stream) {
    if (end == 0) return true;
    const int64_t at = int64_t(end) + shift;
    return at >= stream.Position() && at <= stream.Size();
}

bool ReadNamedFrame(TStream& stream, ObjectFrame& frame, int64_t shift) {
    frame.ClassName = KXReadString(stream);
    frame.End = KXReadLongWord(stream);
    frame.PageIndex = KXReadByte(stream);
    return PlausibleEnd(frame.End, shift, stream);
}

// Our writer, like the one that made most files, puts every object's class name in the frame;
// other writers left it out for the core's objects, whose type code alone names the class. The
// two forms cannot be confused: a class name is an identifier (or empty), while the low bytes of
// an end position read as a name would hold a zero or control byte within the first two
// characters in any stream under 800 MB, and the end position then read would lie elsewhere.
// An add-in always names its class: bytes there that are no identifier are damage, not an add-in
// nobody registered.
ObjectFrame ReadFrame(TStream& stream, uint8_t typeCode, int64_t shift) {
    const int64_t start = stream.Position();
    ObjectFrame frame;
    if (typeCode == kxtcAddIn) {
        if (!ReadNamedFrame(stream, frame, shift) || !IsIdentifier(frame.ClassName))
            throw EReadError(KXRtlText(rtltext::StreamRead));
        return frame;
    }
    try {
        if (ReadNamedFrame(stream, frame, shift) && (frame.ClassName.empty() || IsIdentifier(frame.ClassName)))
            return frame;
    } catch (const EReadError&) {
    }
    stream.SetPosition(start);
    frame = ObjectFrame();
    frame.End = KXReadLongWord(stream);
    frame.PageIndex = KXReadByte(stream);
    if (!PlausibleEnd(frame.End, shift, stream)) throw EReadError(KXRtlText(rtltext::StreamRead));
    return frame;
}

// The bytes of the stream from `at` on, at most `count` of them; the position is kept.
std::vector<uint8_t> PeekBytes(TStream& stream, int64_t at, int64_t count) {
    if (at < 0 || at >= stream.Size()) return {};
    const int64_t position = stream.Position();
    std::vector<uint8_t> bytes(size_t(std::clamp<int64_t>(stream.Size() - at, 0, count)));
    stream.SetPosition(at);
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(position);
    return bytes;
}

uint32_t LongAt(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// A string field (16-bit length and bytes) at `at`, when the bytes hold it whole and it is no
// longer than a class name can be.
std::optional<AnsiString> ShortStringAt(std::span<const uint8_t> bytes, size_t at) {
    if (at + 2 > bytes.size()) return std::nullopt;
    const size_t length = size_t(bytes[at]) | size_t(bytes[at + 1]) << 8;
    if (length > LongestClassName || at + 2 + length > bytes.size()) return std::nullopt;
    return AnsiString(reinterpret_cast<const char*>(bytes.data() + at + 2), length);
}

} // namespace

// How the page data is being read: what the records met so far told about the stream.
struct TKXPages::ReadState {
    int Version = 0;
    bool MissingClasses = false;
    AnsiString MissingNames;
    // How far the records lie from where their stored end positions put them: damage that
    // repeats or drops bytes inside one record moves every record after it.
    int64_t Shift = 0;
    bool FramesSeen = false;
    bool ClassNames = false; // the first object record named its class, as every later one must
};

// Whether a record of the page data begins at `at` (`bytes` are the stream's bytes from there
// on). Where a stored end position points (`searching` false) every record the reader takes is
// accepted; while searching past damage only a header that hardly any other bytes make: a
// class name, an end position within the stream, an existing page, or the dictionary's magic.
bool TKXPages::RecordAt(std::span<const uint8_t> bytes, int64_t at, int64_t size, int64_t shift,
                        const ReadState& state, bool searching) const {
    if (bytes.empty()) return at == size && !searching;
    const uint8_t code = bytes[0];
    switch (code) {
    case kxrcPage:
        if (state.Version <= LastPageKindVersion) return !searching && bytes.size() >= 2;
        return IsClassName(ShortStringAt(bytes, 1).value_or(AnsiString()));
    case kxrcDictionary:
        return !searching || (bytes.size() > 3 && ShortStringAt(bytes, 3) == KXDictionaryMagic());
    case kxrcStyles:
        return !searching;
    default:
        break;
    }
    if (!KXIsObjectTypeCode(code)) return false;
    const auto endFits = [&](uint32_t end, size_t frameSize) {
        if (end == 0) return !searching;
        const int64_t moved = int64_t(end) + shift;
        return moved >= at + int64_t(frameSize) && moved <= size;
    };
    if (const std::optional<AnsiString> name = ShortStringAt(bytes, 1)) {
        const size_t frameSize = 3 + name->size() + 5;
        const bool nameFits = searching || state.ClassNames || code == kxtcAddIn
                                  ? IsClassName(*name)
                                  : name->empty() || IsIdentifier(*name);
        if (nameFits && frameSize <= bytes.size() && endFits(LongAt(bytes, frameSize - 5), frameSize) &&
            (!searching || bytes[frameSize - 1] < Count()))
            return true;
    }
    // The form without a class name, when the stream uses it.
    return !searching && !state.ClassNames && code != kxtcAddIn && bytes.size() >= 6 && endFits(LongAt(bytes, 1), 6);
}

// The position an object record's end position gives, moved by `shift`; -1 for a record that
// names none (pages, the dictionary, the styles).
static int64_t NextAfter(std::span<const uint8_t> bytes, int64_t shift) {
    if (bytes.empty() || !KXIsObjectTypeCode(bytes[0])) return -1;
    const std::optional<AnsiString> name = ShortStringAt(bytes, 1);
    const size_t frameSize = name ? 3 + name->size() + 5 : 0;
    if (!name || frameSize > bytes.size()) return -1;
    const uint32_t end = LongAt(bytes, frameSize - 5);
    return end == 0 ? -1 : int64_t(end) + shift;
}

// After an object record whose end position does not lead to a record: the next record header
// from `from` on, where reading goes on; without one the rest of the stream is lost. A header
// counts when the record it starts leads to another one by its own end position, with the
// records moved as far as this one (damage that repeated or dropped bytes before it) or as far as
// before (a damaged header in its place).
void TKXPages::FindNextRecord(TStream& stream, int64_t from, uint32_t storedEnd, int foundText,
                              const AnsiString& object, ReadState& state) {
    const std::vector<uint8_t> rest = PeekBytes(stream, from, stream.Size() - from);
    const std::span<const uint8_t> bytes(rest);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int64_t at = from + int64_t(i);
        for (const int64_t shift : {at - int64_t(storedEnd), state.Shift}) {
            if (!RecordAt(bytes.subspan(i), at, stream.Size(), shift, state, true)) continue;
            const int64_t next = NextAfter(bytes.subspan(i), shift);
            if (next >= 0 && !RecordAt(PeekBytes(stream, next, 3 + LongestClassName + 5), next, stream.Size(), shift,
                                       state, false))
                continue;
            state.Shift = shift;
            KXNoteLoadDamage(Format(KXLoadText(foundText), {object}));
            stream.SetPosition(at);
            return;
        }
    }
    KXNoteLoadDamage(Format(KXLoadText(RestLostText), {object}));
    stream.SetPosition(stream.Size());
}

TKXPages::TKXPages(TKXReport& report) : FReport(report) {}

// The report is being destroyed: the pages go without telling it.
TKXPages::~TKXPages() {
    while (!FPages.empty())
        FPages.erase(FPages.begin());
}

void TKXPages::Clear() {
    FReport.SetCurrentPage(nullptr);
    FReport.SetCurrentObject(nullptr);
    while (!FPages.empty())
        FPages.erase(FPages.begin());
}

TKXCustomPage* TKXPages::Pages(int index) const {
    return index >= 0 && index < Count() ? FPages[size_t(index)].get() : nullptr;
}

TKXCustomPage* TKXPages::Append(std::unique_ptr<TKXCustomPage> page) {
    FPages.push_back(std::move(page));
    return FPages.back().get();
}

TKXDialogPage* TKXPages::AddDialogPage() {
    return static_cast<TKXDialogPage*>(Append(std::make_unique<TKXDialogPage>(&FReport)));
}

TKXReportPage* TKXPages::AddReportPage() {
    TKXPrinter& printer = FReport.ReportPrinter();
    return static_cast<TKXReportPage*>(
        Append(std::make_unique<TKXReportPage>(&FReport, printer.PaperSize, printer.GetPaperWidth(),
                                               printer.GetPaperHeight(), 0xFFFF, int(printer.Orientation))));
}

void TKXPages::Delete(int index) {
    TKXCustomPage* page = Pages(index);
    if (!page) return;
    if (FReport.CurrentPage() == page) FReport.SetCurrentPage(nullptr);
    // The current object may be one the designer has freed since it was drawn: it is looked for
    // among the page's objects, never asked for its page.
    const std::vector<TKXView*>& objects = page->ViewObjects();
    if (const TKXView* current = FReport.CurrentObject();
        current && std::find(objects.begin(), objects.end(), current) != objects.end())
        FReport.SetCurrentObject(nullptr);
    FPages.erase(FPages.begin() + index);
}

void TKXPages::Move(int currentIndex, int newIndex) {
    if (!Pages(currentIndex) || !Pages(newIndex)) return;
    std::unique_ptr<TKXCustomPage> page = std::move(FPages[size_t(currentIndex)]);
    FPages.erase(FPages.begin() + currentIndex);
    FPages.insert(FPages.begin() + newIndex, std::move(page));
}

// --- reading ---------------------------------------------------------------------------------

// A read that fails leaves no page, object, dictionary entry or text style behind; one that only
// met unregistered classes keeps everything else, completed, and then raises EClassNotFound with
// the missing names, each followed by a carriage return. Repairs made on the way are noted in
// the report's load notes and error text; missing names follow them in the error text.
void TKXPages::LoadFromStream(int version, TStream& stream) {
    Clear();
    ReadState state;
    state.Version = version;
    TKXLoadNotes damage;
    try {
        while (stream.Position() < stream.Size() && ReadRecord(stream, state)) {
        }
        AfterLoad();
    } catch (...) {
        Clear();
        FReport.Dictionary().Clear();
        FReport.TextStyles().Clear();
        throw;
    }
    FReport.LoadNotes = damage.Text();
    if (!damage.Empty()) {
        FReport.ErrorFlag = true;
        FReport.ErrorText = damage.Text();
        FReport.LoadDamaged = true;
    }
    if (!state.MissingClasses) return;
    FReport.ErrorFlag = true;
    FReport.ErrorText = damage.Text() + state.MissingNames;
    throw EClassNotFound(state.MissingNames);
}

// False when nothing more can be read: a page record of a class nobody creates cannot be
// skipped, since page records carry no end position.
bool TKXPages::ReadRecord(TStream& stream, ReadState& state) {
    const uint8_t code = KXReadByte(stream);
    switch (code) {
    case kxrcStyles:
        FReport.TextStyles().LoadFromStream(stream);
        return true;
    case kxrcDictionary:
        ReadDictionary(stream);
        return true;
    case kxrcPage:
        return ReadPage(stream, state);
    default:
        if (code > kxtcAddIn) throw Exception();
        ReadObject(code, stream, state);
        return true;
    }
}

bool TKXPages::ReadPage(TStream& stream, ReadState& state) {
    TKXCustomPage* page = nullptr;
    if (state.Version > LastPageKindVersion) {
        const AnsiString className = KXReadString(stream);
        std::unique_ptr<TKXPersistent> created = KXCreatePage(FReport, className);
        auto* custom = dynamic_cast<TKXCustomPage*>(created.get());
        if (!custom) {
            // Bytes that are no class name are damage, not a page class nobody registered.
            if (!IsClassName(className)) throw EReadError(KXRtlText(rtltext::StreamRead));
            state.MissingClasses = true;
            state.MissingNames += className + '\r';
            return false;
        }
        created.release();
        page = Append(std::unique_ptr<TKXCustomPage>(custom));
    } else if (KXReadByte(stream) == 0) {
        page = AddDialogPage();
    } else {
        page = AddReportPage();
    }
    page->LoadFromStream(stream);
    return true;
}

// A record whose object cannot be made (an unregistered add-in, a type code nobody creates) or
// whose page does not exist is skipped by its end position. An object whose record fails
// part-way is kept on its page with what was read, so that saving the layout again loses no
// more than the damage; both are noted. Without an end position the read goes on where the
// object stopped. An end position that leads to no record means the record was damaged: the
// object is noted and the records after it are searched for by their headers.
void TKXPages::ReadObject(uint8_t typeCode, TStream& stream, ReadState& state) {
    const ObjectFrame frame = ReadFrame(stream, typeCode, state.Shift);
    if (!std::exchange(state.FramesSeen, true)) state.ClassNames = !frame.ClassName.empty();
    const int64_t afterFrame = stream.Position();
    TKXCustomPage* page = Pages(frame.PageIndex);
    FReport.SetCurrentPage(page);
    std::unique_ptr<TKXCustomView> created;
    bool missing = false; // named in the missing-classes message instead
    try {
        created = KXCreateObjectForLoad(typeCode, frame.ClassName, state.MissingClasses, state.MissingNames);
    } catch (const EClassNotFound&) {
        missing = true;
    } catch (const std::exception&) {
    }
    AnsiString object = frame.ClassName.empty() ? std::to_string(typeCode) : frame.ClassName;
    bool whole = false; // the object read its record without fault
    auto* view = dynamic_cast<TKXView*>(created.get());
    if (view && page) {
        view->PreparedForm = false;
        view->AutoName = false;
        created.release();
        view->SetParentPage(page);
        try {
            view->LoadFromStream(stream);
            whole = true;
        } catch (const std::exception&) {
            KXNoteDamagedObject(view->Name().empty() ? AnsiString(view->ClassName()) : view->Name());
        }
        if (!view->Name().empty()) object = view->Name();
    } else if (!missing) {
        KXNoteSkippedObject(object);
        view = nullptr;
    }
    if (frame.End == 0) return;
    const int64_t next = int64_t(frame.End) + state.Shift;
    const std::vector<uint8_t> header = PeekBytes(stream, next, 3 + LongestClassName + 5);
    if (RecordAt(header, next, stream.Size(), state.Shift, state, false)) {
        stream.SetPosition(next);
        return;
    }
    // An object that read its record to the very end position is whole: the header after it is
    // damaged. Otherwise the object's record is.
    if (whole && stream.Position() == next)
        return FindNextRecord(stream, next + 1, frame.End, NextRecordDamagedText, object, state);
    if (view) KXNoteDamagedObject(object);
    FindNextRecord(stream, afterFrame, frame.End, RecordsFoundAgainText, object, state);
}

// A record with another magic is not a dictionary, and what follows its magic is unknown: the
// dictionary shows its error, and the read stops rather than take those bytes for records.
void TKXPages::ReadDictionary(TStream& stream) {
    const int64_t start = stream.Position();
    KXReadWord(stream);
    const bool dictionary = KXReadString(stream) == KXDictionaryMagic();
    stream.SetPosition(start);
    FReport.Dictionary().LoadFromStream(stream);
    if (!dictionary) throw EReadError(KXRtlText(rtltext::StreamRead));
}

void TKXPages::AfterLoad() {
    for (const auto& page : FPages) {
        page->AfterLoad();
        for (int i = 0; i < page->Count(); ++i) {
            TKXView* view = page->Objects(i);
            const auto* subReport = dynamic_cast<const TKXSubReportView*>(view);
            if (subReport && subReport->SubPage >= 0) {
                if (auto* target = dynamic_cast<TKXReportPage*>(Pages(subReport->SubPage)))
                    target->IsSubReportPage = true;
            }
            view->NameChanged();
            view->AfterLoad();
        }
    }
}

// --- writing ---------------------------------------------------------------------------------

// An object record names its page in one byte: a layout with objects beyond the 256th page
// cannot be stored without putting them on the wrong pages, so it is refused before anything is
// written.
bool KXHoldsTooManyPages(const TKXPages& pages) {
    for (int i = MaxPageIndex + 1; i < pages.Count(); ++i)
        if (pages.Pages(i)->Count() > 0) return true;
    return false;
}

AnsiString KXTooManyPagesText(const TKXPages& pages) {
    return Format(KXLoadText(TooManyPagesMessage), {pages.Count(), KXMaxLayoutPages, KXMaxLayoutPages});
}

void TKXPages::SaveToStream(TStream& stream) {
    if (KXHoldsTooManyPages(*this)) throw EKXTooManyPages(KXTooManyPagesText(*this));
    for (const auto& page : FPages) {
        KXWriteByte(stream, kxrcPage);
        KXWriteString(stream, page->ClassName());
        try {
            page->SaveToStream(stream);
        } catch (const EKXStringTooLong& error) {
            KXRaiseTextTooLong(*page, page->Name(), error);
        }
    }
    for (int i = 0; i < Count(); ++i) {
        TKXCustomPage& page = *FPages[size_t(i)];
        for (int j = 0; j < page.Count(); ++j)
            WriteObject(stream, *page.Objects(j), i);
    }
    KXWriteByte(stream, kxrcDictionary);
    try {
        FReport.Dictionary().SaveToStream(stream);
    } catch (const EKXStringTooLong& error) {
        KXRaiseTextTooLong(FReport.Dictionary(), FReport.Dictionary().ClassName(), error);
    }
    KXWriteByte(stream, kxrcStyles);
    FReport.TextStyles().SaveToStream(stream);
}

void TKXPages::WriteObject(TStream& stream, TKXView& view, int pageIndex) {
    view.PreparedForm = false;
    KXWriteByte(stream, view.TypeCode);
    KXWriteString(stream, view.ClassName());
    const int64_t endField = stream.Position();
    KXWriteLongWord(stream, uint32_t(pageIndex));
    KXWriteByte(stream, uint8_t(pageIndex));
    try {
        view.SaveToStream(stream);
    } catch (const EKXStringTooLong& error) {
        KXRaiseTextTooLong(view, view.Name(), error);
    }
    const int64_t end = stream.Position();
    stream.SetPosition(endField);
    KXWriteLongWord(stream, uint32_t(end));
    stream.Seek(0, soEnd);
}
