/*
 * Fills one shared set of tables from numbered resource texts and hands out read-only access to
 * it. Loading overwrites every table and then registers the function libraries afresh; freeing
 * puts back the empty state but leaves the libraries as they are. The getters return whatever the
 * last of these two calls left.
 */
#include "core/expr/text_tables.h"

#include "core/base/function_library.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "platform/rtl/number_format.h"

namespace {

constexpr int DefaultCharsetText = 47337;
constexpr int StatisticsText = 47358;
constexpr int FirstCategoryText = 47350; // date/time, string, other, math, logic, interpreter
constexpr int FirstBandTypeText = 47077;
constexpr int FirstBooleanFormatText = 47169;
constexpr int FirstDateFormatText = 47174;
constexpr int FirstTimeFormatText = 47181;
constexpr int GB2312Charset = 134;

TKXTextTables Tables;
int DefaultCharset = 0;

template <size_t N> void LoadTexts(std::array<AnsiString, N>& texts, int firstText) {
    // The array's own size sets how many consecutive texts are read: the seven date formats take
    // 47174 to 47180, and the time formats follow at 47181.
    for (size_t i = 0; i < N; ++i)
        texts[i] = KXLoadText(firstText + int(i));
}

// Each library is unregistered and registered again, the first one each time, so that after
// as many turns as there are libraries all are new and in their old order.
void RecreateFunctionLibraries() {
    const int count = KXFunctionLibraryCount();
    for (int i = 0; i < count; ++i) {
        const TClassInfo& libraryClass = KXGetFunctionLibrary(0)->ClassInfo();
        KXUnregisterFunctionLibrary(libraryClass);
        KXRegisterFunctionLibrary(libraryClass);
    }
}

} // namespace

const TKXTextTables& KXTextTables() {
    return Tables;
}

int KXDefaultCharset() {
    return DefaultCharset;
}

void KXLoadTextTables() {
    DefaultCharset = StrToIntDef(KXLoadText(DefaultCharsetText), GB2312Charset);
    Tables.Categories[kxfcStatistics] = KXLoadText(StatisticsText);
    // The statistics text lies outside this run, so the other six are read in sequence: kxfcMath,
    // 4, takes 47350 + 4 - 1 = 47353.
    for (int category = kxfcDateTime; category <= kxfcInterpreter; ++category)
        Tables.Categories[size_t(category)] = KXLoadText(FirstCategoryText + category - kxfcDateTime);
    LoadTexts(Tables.BandTypeNames, FirstBandTypeText);
    LoadTexts(Tables.BooleanFormats, FirstBooleanFormatText);
    LoadTexts(Tables.DateFormats, FirstDateFormatText);
    LoadTexts(Tables.TimeFormats, FirstTimeFormatText);
    RecreateFunctionLibraries();
}

void KXFreeTextTables() {
    Tables = TKXTextTables();
    DefaultCharset = 0;
}
