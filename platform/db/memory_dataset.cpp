#include "platform/db/memory_dataset.h"

KX_DEFINE_CLASS(TMemoryDataSet, TDataSet)

void TMemoryDataSet::EmptyDataSet() {
    bool active = Active();
    Close();
    ClearCachedRows();
    SetActive(active);
}

// The cache is the storage: keeping the row there is all a post needs.
void TMemoryDataSet::InternalPost(const std::vector<Variant>&, bool) {}

void TMemoryDataSet::InternalDelete(const std::vector<Variant>&) {}
