#pragma once
// Turning stored type codes and class names into new report objects, bands and pages. The
// object and page classes live in their own units, which fill the factory's tables with
// their creators when the library starts; add-in objects come from the add-in registry.
#include "platform/rtl/ansi_string.h"

#include <cstdint>
#include <memory>

class TKXCustomView;
class TKXPersistent;
class TKXReportHooks;

// Stored type codes of objects; the bands take 50 to 66.
enum : uint8_t {
    kxtcMemo = 0,
    kxtcPicture = 1,
    kxtcSubReport = 2,
    kxtcCalcMemo = 4,
    kxtcShape = 6,
    kxtcOutline = 7,
    kxtcFirstBand = 50,
    kxtcLastBand = 66,
    kxtcAddIn = 100,
};

using TKXObjectCreator = TKXCustomView* (*)();

// The creator of a type code of the table (0, 1, 2, 4, 6, 7, 50-66); any other code is
// refused with EListError. Null removes the creator.
void KXSetObjectCreator(uint8_t typeCode, TKXObjectCreator creator);

// A code of the table or the add-in code: a code an object record can begin with.
bool KXIsObjectTypeCode(uint8_t typeCode);
// Null for a code outside the table or one whose class has no creator yet. Code 100 creates
// the registered add-in object of that class name (compared ignoring case) and raises
// EClassNotFound (the name and a carriage return) when there is none.
std::unique_ptr<TKXCustomView> KXCreateObject(uint8_t typeCode, const AnsiString& className);
// As KXCreateObject, but an unregistered add-in class first sets `missingClasses` and adds
// the name and a carriage return to `missingNames`.
std::unique_ptr<TKXCustomView> KXCreateObjectForLoad(uint8_t typeCode, const AnsiString& className,
                                                     bool& missingClasses, AnsiString& missingNames);
// The band of a band type (taken modulo 128): kxbtReportTitle 0 to kxbtChild 16; null otherwise.
std::unique_ptr<TKXCustomView> KXCreateBand(int bandType);
// The stored type code of a band type (modulo 128); 0 for a type that is no band.
uint8_t KXBandTypeCode(int bandType);

// --- pages ---------------------------------------------------------------------------------

// A new report page starts with the paper of the report's printer, which the creator reads.
using TKXDialogPageCreator = TKXPersistent* (*)(TKXReportHooks& report);
using TKXReportPageCreator = TKXPersistent* (*)(TKXReportHooks& report);
// Installed by the page unit; null removes them.
void KXSetPageCreators(TKXDialogPageCreator dialogPage, TKXReportPageCreator reportPage);

// "TKXDialogPage" and "TKXReportPage" (ignoring case) are the core's pages, the report page on
// the current paper of the report's printer; any other name is the report's to create. Null
// when nobody creates that class.
std::unique_ptr<TKXPersistent> KXCreatePage(TKXReportHooks& report, const AnsiString& className);
