#include "core/report/page_list.h"

#include "core/base/load_damage.h"
#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/base/text_too_long.h"
#include "core/base/styles.h"
#include "core/datasource/dictionary.h"
#include "core/objects/subreport_view.h"
#include "core/pages/dialog_page.h"
#include "core/report/report.h"
#include "platform/rtl/exceptions.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int LastPageKindVersion = 50; // page records named their kind by a byte up to here
constexpr int MaxPageIndex = 255;       // object records name their page in one byte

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

// An end position can only lie after the framing and within the stream; 0 means none.
bool PlausibleEnd(uint32_t end, const TStream& stream) {
    return end == 0 || (end >= stream.Position() && end <= stream.Size());
}

bool ReadNamedFrame(TStream& stream, ObjectFrame& frame) {
    frame.ClassName = KXReadString(stream);
    frame.End = KXReadLongWord(stream);
    frame.PageIndex = KXReadByte(stream);
    return PlausibleEnd(frame.End, stream);
}

// Our writer, like the one that made most files, puts every object's class name in the frame;
// other writers left it out for the core's objects, whose type code alone names the class. The
// two forms cannot be confused: a class name is an identifier (or empty), while the low bytes of
// an end position read as a name would hold a zero or control byte within the first two
// characters in any stream under 800 MB, and the end position then read would lie elsewhere.
ObjectFrame ReadFrame(TStream& stream, uint8_t typeCode) {
    const int64_t start = stream.Position();
    ObjectFrame frame;
    if (typeCode == kxtcAddIn) {
        if (!ReadNamedFrame(stream, frame)) throw EReadError("Stream read error");
        return frame;
    }
    try {
        if (ReadNamedFrame(stream, frame) && (frame.ClassName.empty() || IsIdentifier(frame.ClassName)))
            return frame;
    } catch (const EReadError&) {
    }
    stream.SetPosition(start);
    frame = ObjectFrame();
    frame.End = KXReadLongWord(stream);
    frame.PageIndex = KXReadByte(stream);
    if (!PlausibleEnd(frame.End, stream)) throw EReadError("Stream read error");
    return frame;
}

} // namespace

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
    if (const TKXView* current = FReport.CurrentObject(); current && current->Page() == page)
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
// the missing names, each followed by a carriage return.
void TKXPages::LoadFromStream(int version, TStream& stream) {
    Clear();
    bool missingClasses = false;
    AnsiString missingNames;
    TKXLoadNotes damage;
    try {
        while (stream.Position() < stream.Size() &&
               ReadRecord(version, stream, missingClasses, missingNames)) {
        }
        AfterLoad();
    } catch (...) {
        Clear();
        FReport.Dictionary().Clear();
        FReport.TextStyles().Clear();
        throw;
    }
    if (!damage.Empty()) {
        FReport.ErrorFlag = true;
        FReport.ErrorText = damage.Text();
        FReport.LoadDamaged = true;
    }
    if (!missingClasses) return;
    FReport.ErrorFlag = true;
    FReport.ErrorText = missingNames;
    throw EClassNotFound(missingNames);
}

// False when nothing more can be read: a page record of a class nobody creates cannot be
// skipped, since page records carry no end position.
bool TKXPages::ReadRecord(int version, TStream& stream, bool& missingClasses, AnsiString& missingNames) {
    const uint8_t code = KXReadByte(stream);
    switch (code) {
    case kxrcStyles:
        FReport.TextStyles().LoadFromStream(stream);
        return true;
    case kxrcDictionary:
        ReadDictionary(stream);
        return true;
    case kxrcPage:
        return ReadPage(version, stream, missingClasses, missingNames);
    default:
        if (code > kxtcAddIn) throw Exception();
        ReadObject(code, stream, missingClasses, missingNames);
        return true;
    }
}

bool TKXPages::ReadPage(int version, TStream& stream, bool& missingClasses, AnsiString& missingNames) {
    TKXCustomPage* page = nullptr;
    if (version > LastPageKindVersion) {
        const AnsiString className = KXReadString(stream);
        std::unique_ptr<TKXPersistent> created = KXCreatePage(FReport, className);
        auto* custom = dynamic_cast<TKXCustomPage*>(created.get());
        if (!custom) {
            missingClasses = true;
            missingNames += className + '\r';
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
// object stopped.
void TKXPages::ReadObject(uint8_t typeCode, TStream& stream, bool& missingClasses, AnsiString& missingNames) {
    const ObjectFrame frame = ReadFrame(stream, typeCode);
    TKXCustomPage* page = Pages(frame.PageIndex);
    FReport.SetCurrentPage(page);
    std::unique_ptr<TKXCustomView> created;
    bool missing = false; // named in the missing-classes message instead
    try {
        created = KXCreateObjectForLoad(typeCode, frame.ClassName, missingClasses, missingNames);
    } catch (const EClassNotFound&) {
        missing = true;
    } catch (const std::exception&) {
    }
    auto* view = dynamic_cast<TKXView*>(created.get());
    if (view && page) {
        view->PreparedForm = false;
        view->AutoName = false;
        created.release();
        view->SetParentPage(page);
        try {
            view->LoadFromStream(stream);
        } catch (const std::exception&) {
            KXNoteDamagedObject(view->Name().empty() ? AnsiString(view->ClassName()) : view->Name());
        }
    } else if (!missing) {
        KXNoteSkippedObject(frame.ClassName.empty() ? std::to_string(typeCode) : frame.ClassName);
    }
    if (frame.End != 0) stream.SetPosition(frame.End);
}

// A record with another magic is not a dictionary, and what follows its magic is unknown: the
// dictionary shows its error, and the read stops rather than take those bytes for records.
void TKXPages::ReadDictionary(TStream& stream) {
    const int64_t start = stream.Position();
    KXReadWord(stream);
    const bool dictionary = KXReadString(stream) == KXDictionaryMagic();
    stream.SetPosition(start);
    FReport.Dictionary().LoadFromStream(stream);
    if (!dictionary) throw EReadError("Stream read error");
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
void TKXPages::SaveToStream(TStream& stream) {
    for (int i = MaxPageIndex + 1; i < Count(); ++i)
        if (Pages(i)->Count() > 0) throw EWriteError("Stream write error");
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
