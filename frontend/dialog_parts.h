#pragma once
// Pieces both print-format dialogs are built from: the top panel's flat buttons, the keys that
// click them, the password box and the delete question.
#include "platform/rtl/ansi_string.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

class QDialog;
class QHBoxLayout;
class QToolButton;
class QWidget;
class TBlobField;
class TDataSet;
class TKXLayoutGrid;
class TKXLayoutRunner;
class TZNAdoQuery;

// A flat button with its caption below the glyph, named as the dialog's code knows it.
QToolButton* KXAddPanelButton(QHBoxLayout& panel, const char* name, const AnsiString& caption, bool enabled);
// The eight buttons both print-format dialogs open their panel with, in their order: new,
// delete, unlock, save, cancel, design, preview, print.
struct TKXFormatButtons {
    QToolButton *New, *Delete, *Unlock, *Save, *Cancel, *Design, *Preview, *Print;
};
TKXFormatButtons KXAddFormatButtons(QHBoxLayout& panel);
// The sky-blue top panel, 41 pixels high.
QWidget* KXMakeButtonPanel(QDialog& dialog, QHBoxLayout*& layout);
// Applies the dialog's font, "宋体" in points, to a widget.
void KXSetDialogFont(QWidget& widget, int points);
// Centres the dialog on the host's main window (or the screen without one).
void KXCentreOnHost(QDialog& dialog);

// Sets a flag for the life of the object; the value it had comes back afterwards, also when
// the command raised.
class TKXScopedFlag {
  public:
    TKXScopedFlag(bool& flag, bool value) : FFlag(flag), FSaved(flag) { flag = value; }
    ~TKXScopedFlag() { FFlag = FSaved; }
    TKXScopedFlag(const TKXScopedFlag&) = delete;
    TKXScopedFlag& operator=(const TKXScopedFlag&) = delete;

  private:
    bool& FFlag;
    bool FSaved;
};

// Sees the keys of every control of `dialog` before the control does: a key of the table
// clicks its button while that button is enabled; the key then goes on to the control.
class TKXKeyPreview : public QObject {
  public:
    TKXKeyPreview(QDialog& dialog, std::map<int, QToolButton*> keys);
    ~TKXKeyPreview() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QDialog& FDialog;
    std::map<int, QToolButton*> FKeys;
    const QEvent* FLastEvent = nullptr;
    QPointer<QWidget> FLastWidget;
};

// An input box whose caption and prompt are both `caption`, starting empty; the typing is
// masked. False when the user cancels.
bool KXAskPassword(const AnsiString& caption, AnsiString& answer);
// "确定要删除" questions: OK and Cancel, warning icon, Cancel the default. True on OK.
bool KXConfirmDelete(const AnsiString& text);

// A plain message box with an OK button.
void KXShowMessage(const AnsiString& text);

// Connects a panel button to `handler`; an error raised there reaches the default handler.
void KXOnClick(QToolButton* button, std::function<void()> handler);
// The window both print-format dialogs share: caption "打印格式选择", title-bar buttons, size and
// the dialog font; `name` is the form's name as stored layouts know it.
void KXSetUpPrintFormatForm(QDialog& form, const char* name, int width, int height);
// The layout list under the button panel, filling the dialog: named "DBGrid1", 12-point font,
// white captions on the highlight colour.
void KXPlaceLayoutGrid(QDialog& form, QWidget* panel, TKXLayoutGrid& grid);
// Save posts and Cancel cancels the layout table's pending edit or insert.
void KXConnectSaveAndCancel(TZNAdoQuery& table, QToolButton* save, QToolButton* cancel);
// Posts the layout table's pending edit or insert. A database that may not be written says so
// in the product's words; the row stays in its edit, to be saved again or cancelled.
void KXPostLayoutRow(TZNAdoQuery& table);
// The layout column ("report_data") of the layout table.
TBlobField& KXLayoutData(TDataSet& table);
// Writes the runner's layout into the current row of the layout table, which is in its edit or
// insert, and posts the row: only once the layout's bytes have been read back as a layout of
// their kind. Bytes that do not read back are never written: the error names the layout and
// says why, and the row keeps the layout it had.
void KXStoreLayout(TZNAdoQuery& table, TKXLayoutRunner& report);

// Opens the host's system database (GConnect_SYS) for the key's layouts. A host that gave no
// connection, or one whose SQLite file is not there, gets the product's words naming the key
// or the file instead of the driver's.
void KXOpenHostSystemDatabase(const AnsiString& groupCode);

// The panel buttons both dialogs have, and the keys that click them: Esc, F2, F3, F5 to F10.
struct TKXPrintFormatButtons {
    QToolButton *Close, *New, *Delete, *Design, *Cancel, *Preview, *Print, *Unlock, *Save;
};
std::map<int, QToolButton*> KXPrintFormatKeys(const TKXPrintFormatButtons& buttons);
