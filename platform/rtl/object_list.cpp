/*
 * Edits a vector of object pointers by position or by address. Positions passed in go through
 * CheckIndex before the vector changes, so a bad one raises EListError and leaves the list as it
 * was. Null and duplicate pointers are accepted.
 */
#include "platform/rtl/object_list.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <string>

// The nullptr fills the Properties slot, so that the factory lands in Create.
KX_DEFINE_CLASS(TList, TObject, nullptr, &CreateInstance<TList>)

// `count` is the number of valid positions: Count, or Count + 1 where appending is allowed.
void TList::CheckIndex(int index, int count) const {
    if (index < 0 || index >= count)
        throw EListError(KXRtlText(rtltext::ListIndex, {index}));
}

TObject* TList::Items(int index) const {
    CheckIndex(index, Count());
    return FItems[size_t(index)];
}

void TList::SetItems(int index, TObject* item) {
    CheckIndex(index, Count());
    FItems[size_t(index)] = item;
}

int TList::Add(TObject* item) {
    FItems.push_back(item);
    return Count() - 1;
}

void TList::Insert(int index, TObject* item) {
    CheckIndex(index, Count() + 1);
    FItems.insert(FItems.begin() + index, item);
}

void TList::Delete(int index) {
    CheckIndex(index, Count());
    FItems.erase(FItems.begin() + index);
}

int TList::Remove(TObject* item) {
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

int TList::IndexOf(const TObject* item) const {
    const auto found = std::find(FItems.begin(), FItems.end(), item);
    return found == FItems.end() ? -1 : static_cast<int>(found - FItems.begin());
}

void TList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    // Both positions are checked before the erase, so a failed move loses nothing.
    CheckIndex(newIndex, Count());
    TObject* item = Items(curIndex);
    FItems.erase(FItems.begin() + curIndex);
    // No shift is needed for the erased slot: moving 0 to 2 in A B C D leaves B C D, then gives B
    // C A D.
    FItems.insert(FItems.begin() + newIndex, item);
}

void TList::Exchange(int index1, int index2) {
    CheckIndex(index1, Count());
    CheckIndex(index2, Count());
    std::swap(FItems[size_t(index1)], FItems[size_t(index2)]);
}
