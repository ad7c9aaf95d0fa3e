#pragma once
// What the object option dialogs share: the fixed form with its OK and Cancel buttons, the
// expression buttons that ask the open designer, the selected objects of a kind on the page
// being designed, and the change notifications around writing them.
#include "platform/rtl/ansi_string.h"

#include <QIcon>
#include <QString>

#include <vector>

class QDialog;
class QPushButton;
class QToolButton;
class QWidget;
class TKXView;
class TStrings;

// The dialog font, the caption of UI text `captionText`, the client size and the object name.
void KXSetupOptionDialog(QDialog& dialog, const char* name, int captionText, int width, int height);
// OK (UI text 47000, the default button) and Cancel (47001) at (x, y) and (x + 80, y), 75 x 25,
// ending the dialog with mrOk and mrCancel.
void KXAddOkCancel(QDialog& dialog, int x, int y, QPushButton*& ok, QPushButton*& cancel);
// A 22 x 22 button with the expression glyph and the hint of UI text `hint`.
QToolButton* KXExpressionButton(QWidget* parent, const char* name, int hint, int x, int y);
// The expression the open designer's builder gives for the object; empty when cancelled or
// when no designer is open.
QString KXAskExpression(TKXView* view);

// The objects of the page being designed whose selected flag is set, of class T.
std::vector<TKXView*> KXSelectedViews();
template <class T> std::vector<T*> KXSelectedOf() {
    std::vector<T*> found;
    for (TKXView* view : KXSelectedViews())
        if (auto* object = dynamic_cast<T*>(view)) found.push_back(object);
    return found;
}
// The objects of the page being designed; empty when none is shown.
std::vector<TKXView*> KXPageViews();
// The open designer's notifications; nothing without one.
void KXNotifyBeforeChange();
void KXNotifyAfterChange();
// The data sets the open designer's report dictionary offers; empty without one.
void KXOfferedDataSets(TStrings& list);

QString KXUnicode(const AnsiString& text);
AnsiString KXAnsi(const QString& text);

class QListWidget;
// The data source entries of the band dialogs: "[无]", the virtual data set, then the offered
// data sets with the data-set glyph; 16-pixel rows.
void KXFillSourceList(QListWidget& list);
// The row that shows the data set `name`: its entry under its dictionary alias where it has one,
// else the entry of that name (ignoring case); 0 ("[无]") when none.
int KXSourceRow(const QListWidget& list, const QString& name);
// The glyphs of the band and data-set entries.
QIcon KXBandGlyph();
QIcon KXDataSetGlyph();
