#pragma once
// The report master that builds grid reports: headings of the column tree become merged cells
// of the heading rows, leaves the data cells of one data row bound to the master's dataset.
#include "grid/master/report_master.h"

#include <vector>

class TKXGridReport;
class TKXGridReportPage;

class TKXGridReportMaster : public TKXCustomReportMaster {
    KX_CLASS(TKXGridReportMaster)
  public:
    explicit TKXGridReportMaster(TComponent* AOwner = nullptr);

    TKXGridReport& GridReport() const;
    // One grid page: a heading row per tree level and one data row; always true.
    bool MakeReport() override;
    // The dataset as the data band and the cells name it: "Owner.Name" when the dataset has an
    // owner other than the report's, else its name; empty without a dataset.
    AnsiString DataSetPath() const;

  private:
    void PlaceLevel(TKXGridReportPage& page, TKXTreeNode* node, int depth, int remaining, int& col);
    void PlaceHeading(TKXGridReportPage& page, const TKXColumnInfo& info, int left, int top, int right,
                      int bottom);
    void PlaceData(TKXGridReportPage& page, const TKXColumnInfo& info, int col, int row);
    int FieldWidth(const TKXColumnInfo& info) const;
    void FitAutoColumns(TKXGridReportPage& page) const;

    std::vector<int> FAutoColumns; // the data columns sized from their fields
};
