#pragma once
// The class library's TList: an ordered list of borrowed object pointers. The list never frees
// what it holds; whoever put an object in keeps owning it.
#include "platform/rtl/object.h"

#include <vector>

class TList : public TObject {
    KX_CLASS(TList)
  public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raise EListError "List index out of bounds (<index>)" outside 0..Count-1.
    TObject* Items(int index) const;
    void SetItems(int index, TObject* item);

    int Add(TObject* item);
    // `index` may be Count (appending).
    void Insert(int index, TObject* item);
    void Delete(int index);
    // Removes the first occurrence; answers its former index, or -1 when absent.
    int Remove(TObject* item);
    void Clear() { FItems.clear(); }
    int IndexOf(const TObject* item) const;
    // Moves the item at `curIndex` so that it ends up at `newIndex`.
    void Move(int curIndex, int newIndex);
    void Exchange(int index1, int index2);

  private:
    void CheckIndex(int index, int count) const;

    std::vector<TObject*> FItems;
};
