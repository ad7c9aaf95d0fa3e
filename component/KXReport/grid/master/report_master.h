#pragma once
// The report master: a tree of column definitions from which a report is built. Every leaf is
// one printed column bound to a data field, every inner node a heading over the columns below
// it. The tree is kept in ".kxm" files and edited in the master's dialog.
#include "core/base/display_format.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/component.h"

#include <memory>
#include <vector>

class TKXDataset;
class TKXReport;
class TKXTree;
class TStream;

// What one node of the tree prints: its heading cell and, for a leaf, its data cell.
class TKXColumnInfo {
  public:
    TKXColumnInfo();
    TKXColumnInfo(const TKXColumnInfo& source);
    TKXColumnInfo& operator=(const TKXColumnInfo& source);
    ~TKXColumnInfo();

    TFont& DataFont() const { return *FDataFont; }
    uint8_t DataHAlign = 1, DataVAlign = 1;
    TColor DataColor = TColor(0x1FFFFFFF);
    AnsiString DataField; // a field name or an expression in square brackets
    TFont& TitleFont() const { return *FTitleFont; }
    AnsiString Title;
    uint8_t TitleHAlign = 1, TitleVAlign = 1;
    TColor TitleColor = TColor(0x1FFFFFFF);
    int Width = 0; // screen pixels; 0 or less: computed from the field

    // Set in the editor and given to the data cell; not kept in ".kxm" files.
    TKXObjectFormat DisplayFormat;

  private:
    std::unique_ptr<TFont> FDataFont, FTitleFont;
};

class TKXTreeNode {
  public:
    TKXTreeNode(TKXTree& tree, TKXTreeNode* parent);
    ~TKXTreeNode();

    TKXTree& Tree() const { return FTree; }
    TKXTreeNode* Parent() const { return FParent; }
    TKXColumnInfo& Info() const { return *FInfo; }
    int Count() const { return int(FChildren.size()); }
    // Null outside the range.
    TKXTreeNode* Items(int index) const;
    // Position in the parent's children, or among the tree's roots.
    int Index() const;
    // Null after the last sibling.
    TKXTreeNode* GetNextSibling() const;
    // Frees the descendants, then takes this node out of its parent's or the tree's list,
    // which frees it.
    void Delete();
    // Its own depth and that of its deepest descendant chain.
    int Depth() const;
    int LeafCount() const;

  private:
    friend class TKXTree;
    TKXTree& FTree;
    TKXTreeNode* FParent;
    std::vector<std::unique_ptr<TKXTreeNode>> FChildren;
    std::unique_ptr<TKXColumnInfo> FInfo;

    std::vector<std::unique_ptr<TKXTreeNode>>& Siblings() const;
};

class TKXTree {
  public:
    TKXTree() = default;
    TKXTree(const TKXTree&) = delete;
    TKXTree& operator=(const TKXTree&) = delete;
    ~TKXTree();

    int Count() const { return int(FRoots.size()); }
    // Null outside the range.
    TKXTreeNode* Items(int index) const;
    // A new node, the last child of `parent`, or the last root without one.
    TKXTreeNode* Add(TKXTreeNode* parent);
    // Deletes the roots from the last to the first.
    void Clear();
    // A copy of every node of `source`, same order and nesting.
    void Assign(const TKXTree& source);
    int Depth() const;
    int LeafCount() const;

  private:
    friend class TKXTreeNode;
    std::vector<std::unique_ptr<TKXTreeNode>> FRoots;
};

// The ".kxm" record of a tree. The reader builds a new tree and replaces the old one only when
// the whole record was read: a damaged record raises EReadError and leaves the tree as it was.
void KXWriteColumnTree(TStream& stream, const TKXTree& tree);
void KXReadColumnTree(TStream& stream, TKXTree& tree);

class TKXCustomReportMaster : public TComponent {
    KX_CLASS(TKXCustomReportMaster)
  public:
    explicit TKXCustomReportMaster(TComponent* AOwner = nullptr);
    ~TKXCustomReportMaster() override;

    // Borrowed; empty again once the dataset is freed.
    TKXDataset* DataSet() const { return FDataSet; }
    void SetDataSet(TKXDataset* value);
    TFont& DefaultFont() const { return *FDefaultFont; }
    void SetDefaultFont(const TFont& value);
    bool AutoAppendBlank = false;
    bool AutoHCenter = false;
    bool AutoVCenter = false; // kept, used by no step

    TKXReport* Report() const { return FReport.get(); }
    TKXTree& Tree() const { return *FTree; }

    // Builds the report from the tree; false in this class.
    virtual bool MakeReport() { return false; }
    // Runs the editor dialog on the master; true when it closed with OK (false while no
    // dialog is installed).
    bool Edit();
    // ".kxm" is added to a name without an extension. A missing file leaves the tree alone.
    void LoadFromFile(const AnsiString& fileName);
    void SaveToFile(const AnsiString& fileName);
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

  protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    std::unique_ptr<TKXReport> FReport;

  private:
    TKXDataset* FDataSet = nullptr;
    std::unique_ptr<TFont> FDefaultFont;
    std::unique_ptr<TKXTree> FTree;
};

// The master's editor dialog: a window of the designers, installed there when the library
// starts, so that the model needs none of their headers.
using TKXReportMasterEditor = bool (*)(TKXCustomReportMaster& master);
extern TKXReportMasterEditor KXReportMasterEditor;

// The name of a ".kxm" file: the extension added when the name has none.
AnsiString KXReportMasterFileName(const AnsiString& fileName);
