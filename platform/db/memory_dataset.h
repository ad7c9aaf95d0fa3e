#pragma once
// A dataset whose rows live only in memory: the program defines its fields (FieldDefs().Add)
// and appends rows. The rows stay when it is closed, so it can be closed and opened again.
#include "platform/db/dataset.h"

class TMemoryDataSet : public TDataSet {
    KX_CLASS(TMemoryDataSet)
  public:
    using TDataSet::TDataSet;
    // Drops every row (the dataset may be open or closed).
    void EmptyDataSet();

  protected:
    void InternalPost(const std::vector<Variant>& values, bool inserting) override;
    void InternalDelete(const std::vector<Variant>& values) override;
};
