#pragma once
// The OLE object's editor: a copy of the object's document in a container filling the window,
// and Insert, Edit and Close buttons on the right. Without document servers, inserting and
// activating a document explain that instead of starting one. Close applies the window's
// document to the object; the window's close box changes nothing.
#include "addins/ole/ole_container.h"

#include <QDialog>

class QMenu;
class QWidget;
class TKXOLEView;

// Also a class of the class library, so that the add-in registry can name it as the object's
// editor form.
class TKXOleForm : public QDialog, public TObject {
    Q_OBJECT
    KX_CLASS(TKXOleForm)
  public:
    explicit TKXOleForm(QWidget* parent = nullptr);

    TOleContainer& Container() { return FContainer; }
    // Shows the form for the object and, on Close, copies the document back between the open
    // designer's BeforeChange and AfterChange. Answers whether it was applied.
    bool ShowEditor(TKXOLEView& view);

  private:
    TOleContainer FContainer;
    QWidget* FView = nullptr;

    void Insert();
    void Edit();
    void FillPopup(QMenu& menu);
};

// Told to the user when a document would need its server.
void KXShowNoOleServer(QWidget* parent);
