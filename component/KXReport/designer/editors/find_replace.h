#pragma once
// Find and replace in the memo texts of the current page, modeless beside the band designer:
// matching objects are listed; replacing changes the chosen rows or all matches.
#include "platform/rtl/ansi_string.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QTreeWidget;
class TKXCustomDesignerForm;
class TKXView;

// Every occurrence of `find` in `text` replaced; ignoring case compares both upper-cased.
AnsiString KXReplaceAll(const AnsiString& text, const AnsiString& find, const AnsiString& replacement,
                        bool ignoreCase);

class TKXFindReplaceForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXFindReplaceForm(TKXCustomDesignerForm* designer);

    TKXCustomDesignerForm* Designer;
    bool Stopped = true;
    bool ChangedInRun = false;
    // The designer's routine that selects the object of a chosen row.
    std::function<void(TKXView*)> OnObjectSelected;

    QComboBox *FindBox, *ReplaceBox;
    QCheckBox *chkCase, *chkMemo;
    QPushButton *btnSearch, *btnStop, *btnReplace, *btnReplaceAll, *btnClose;
    QTreeWidget* ResultList;
    QMenu* PopupMenu;

    void Search();
    void Stop();
    void Replace();
    void ReplaceAll();
    void ClearResults();

  private:
    QAction *FMenuSearch, *FMenuStop, *FMenuReplace, *FMenuReplaceAll, *FMenuClear;
    bool FBeforeChangeSent = false;

    bool Matches(const TKXView& view) const;
    // Replaces in the object's memo; true when it changed.
    bool ReplaceIn(TKXView& view);
    void RememberHistory();
    void Scan(bool replacing);
    TKXView* ObjectNamed(const QString& name) const;
    void SetSearching(bool searching);
    void FinishChanges();
    AnsiString Prompt(int text) const;
};
