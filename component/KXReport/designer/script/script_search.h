#pragma once
// Search and replace in the script: the find and replace dialogs and the search itself.
#include "platform/rtl/ansi_string.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The byte offset of the next match of `find` at or after `from`; -1 when none. Without
// `matchCase` both texts are compared upper-cased (double-byte characters left whole).
int KXFindInText(std::string_view text, std::string_view find, int from, bool matchCase);

// The find dialog (no replace box) or the replace dialog, modeless. The owner binds the events.
class TKXScriptSearchDialog : public QDialog {
    Q_OBJECT
  public:
    TKXScriptSearchDialog(QWidget* parent, bool withReplace);

    AnsiString FindText() const;
    void SetFindText(const AnsiString& text);
    AnsiString ReplaceText() const;
    bool MatchCase() const;

    std::function<void()> OnFind, OnReplace, OnReplaceAll, OnShow;

    QLineEdit* FindEdit = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* MatchCaseBox = nullptr;
    QPushButton* FindButton = nullptr;
    QPushButton* ReplaceButton = nullptr;
    QPushButton* ReplaceAllButton = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
};
