/*
 * Turns type codes, band types and page class names into new objects owned by the returned
 * unique_ptr. Built-in objects and bands come from one table of creators indexed by type code,
 * pages from a pair of function pointers, and add-ins from a search of the registry. The creators
 * must be installed before anything is loaded, since a built-in code without one yields null and
 * not an exception.
 */
#include "core/base/object_factory.h"

#include "core/base/bracket_scanner.h"
#include "core/base/persistent.h"
#include "core/base/registries.h"
#include "core/base/report_hooks.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

#include <array>

namespace {

// One slot for each code from 0 to 66, including the gaps that InTable refuses.
constexpr int CodeCount = kxtcLastBand + 1;
constexpr int BandTypeCount = 17;
// Band type -> stored type code, in the order of the band types.
constexpr std::array<uint8_t, BandTypeCount> BandCodes = {50, 51, 52, 53, 56, 57, 60, 61, 66,
                                                          54, 55, 58, 59, 63, 64, 65, 62};

struct PageCreators {
    TKXDialogPageCreator DialogPage = nullptr;
    TKXReportPageCreator ReportPage = nullptr;
};

// A function-level static exists from its first use, so units may register creators during program
// start in any order. All slots begin as null.
std::array<TKXObjectCreator, CodeCount>& Creators() {
    static std::array<TKXObjectCreator, CodeCount> creators{};
    return creators;
}

PageCreators& Pages() {
    static PageCreators pages;
    return pages;
}

// Guards each index into Creators(). Codes 3, 5 and 8 to 49 are gaps, and anything above 66 would
// lie beyond the array; the add-in code 100 is therefore handled before this check.
bool InTable(uint8_t code) {
    switch (code) {
    case kxtcMemo:
    case kxtcPicture:
    case kxtcSubReport:
    case kxtcCalcMemo:
    case kxtcShape:
    case kxtcOutline:
        return true;
    default:
        return code >= kxtcFirstBand && code <= kxtcLastBand;
    }
}

// The first registered class of that name; entries without a class (group buttons) and
// classes that make no report object don't count.
std::unique_ptr<TKXCustomView> CreateAddIn(const AnsiString& className) {
    for (int i = 0; i < KXAddInObjectCount(); ++i) {
        const TClassInfo* classRef = KXGetAddInObjectInfo(i).ClassRef;
        if (!classRef || !classRef->Create || !KXSameText(classRef->Name, className)) continue;
        // The unique_ptr frees an object that turns out not to be a view before the search goes
        // on.
        std::unique_ptr<TObject> object(classRef->Create());
        if (auto* view = dynamic_cast<TKXCustomView*>(object.get())) {
            // Ownership moves to the returned pointer; without the release the object would be
            // deleted twice.
            object.release();
            return std::unique_ptr<TKXCustomView>(view);
        }
    }
    throw EClassNotFound(className + '\r');
}

} // namespace

void KXSetObjectCreator(uint8_t typeCode, TKXObjectCreator creator) {
    if (!InTable(typeCode)) throw EListError(KXRtlText(rtltext::ListIndex, {int(typeCode)}));
    Creators()[typeCode] = creator;
}

bool KXIsObjectTypeCode(uint8_t typeCode) {
    return typeCode == kxtcAddIn || InTable(typeCode);
}

std::unique_ptr<TKXCustomView> KXCreateObject(uint8_t typeCode, const AnsiString& className) {
    if (typeCode == kxtcAddIn) return CreateAddIn(className);
    if (!InTable(typeCode) || !Creators()[typeCode]) return nullptr;
    return std::unique_ptr<TKXCustomView>(Creators()[typeCode]());
}

std::unique_ptr<TKXCustomView> KXCreateObjectForLoad(uint8_t typeCode, const AnsiString& className,
                                                     bool& missingClasses, AnsiString& missingNames) {
    try {
        return KXCreateObject(typeCode, className);
    } catch (const EClassNotFound&) {
        // Both outputs are set before the exception travels on, so the caller can skip the record
        // and still report the class. Names are appended without a check for repeats, so a class
        // missing twice is listed twice.
        missingClasses = true;
        missingNames += className + '\r';
        throw;
    }
}

uint8_t KXBandTypeCode(int bandType) {
    // Type 130 becomes 2 and gives code 52; type 9 gives 54, as the codes do not follow the order
    // of the types. The remainder of a negative number is negative or zero in C++, hence the lower
    // check.
    const int type = bandType % 128;
    return type >= 0 && type < BandTypeCount ? BandCodes[type] : 0;
}

std::unique_ptr<TKXCustomView> KXCreateBand(int bandType) {
    const uint8_t code = KXBandTypeCode(bandType);
    // Code 0 is also kxtcMemo, so it must stop here: passed on, an invalid band type would create
    // a memo.
    return code ? KXCreateObject(code, {}) : nullptr;
}

void KXSetPageCreators(TKXDialogPageCreator dialogPage, TKXReportPageCreator reportPage) {
    Pages() = {dialogPage, reportPage};
}

std::unique_ptr<TKXPersistent> KXCreatePage(TKXReportHooks& report, const AnsiString& className) {
    const PageCreators& pages = Pages();
    if (KXSameText(className, "TKXDialogPage"))
        return std::unique_ptr<TKXPersistent>(pages.DialogPage ? pages.DialogPage(report) : nullptr);
    // Names other than the two core pages go to the report, whose answer is returned as it is.
    if (!KXSameText(className, "TKXReportPage")) return report.CreatePageByClassName(className);
    if (!pages.ReportPage) return nullptr;
    return std::unique_ptr<TKXPersistent>(pages.ReportPage(report));
}
