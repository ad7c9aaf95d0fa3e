/*
 * Brings stored values into bounds while a layout is read and words the notes about it. Notes
 * reach the newest collector on the current thread. Collectors form a chain through FOuter, so
 * they must be destroyed in the reverse order of their creation, as local variables are.
 */
#include "core/base/load_damage.h"

#include "core/base/resource_manager.h"
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/number_format.h"

#include <algorithm>
#include <string>

namespace {

constexpr int LimitedSizesText = 47661;   // "%s: 尺寸超出范围，已改为允许的最大值"
constexpr int DamagedObjectText = 47662;  // "%s: 对象数据已损坏，只读出了一部分"
constexpr int SkippedObjectText = 47663;  // "%s: 对象记录无法读出，已跳过"
constexpr int DataPositionText = 47870;   // "文件头中的页面数据位置（%s）已损坏，…"

thread_local TKXLoadNotes* Collector = nullptr;

} // namespace

TKXLoadNotes::TKXLoadNotes() : FOuter(Collector) {
    Collector = this;
}

TKXLoadNotes::~TKXLoadNotes() {
    Collector = FOuter;
}

void TKXLoadNotes::Add(const AnsiString& line) {
    // The carriage return takes part in the comparison, and a match must begin at the start of the
    // text or just after another one. So "Memo1" is not mistaken for a repeat when only "Memo10"
    // or "XMemo1" is noted.
    const AnsiString entry = line + '\r';
    if (FText.find(entry) == 0 || FText.find('\r' + entry) != AnsiString::npos) return;
    FText += entry;
}

void KXNoteLoadDamage(const AnsiString& line) {
    if (Collector) Collector->Add(EscapeControlCharacters(line));
}

int32_t KXBoundStored(int32_t value, int32_t low, int32_t high, const AnsiString& owner) {
    // std::clamp requires low <= high.
    const int32_t bounded = std::clamp(value, low, high);
    if (bounded != value) KXNoteLoadDamage(Format(KXLoadText(LimitedSizesText), {owner}));
    return bounded;
}

void KXNoteDamagedObject(const AnsiString& name) {
    KXNoteLoadDamage(Format(KXLoadText(DamagedObjectText), {name}));
}

void KXNoteSkippedObject(const AnsiString& className) {
    KXNoteLoadDamage(Format(KXLoadText(SkippedObjectText), {className}));
}

int64_t KXStoredDataStart(uint32_t stored, int64_t headerEnd, int64_t size) {
    // Both sides are compared as 64-bit values. With a header end of 40 and a size of 100,
    // positions 40 to 99 are kept, while 39 and 100 give 40 and a note.
    if (int64_t(stored) >= headerEnd && int64_t(stored) < size) return stored;
    KXNoteLoadDamage(Format(KXLoadText(DataPositionText), {AnsiString(IntToHex(stored, 8))}));
    return headerEnd;
}
