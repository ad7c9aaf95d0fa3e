#pragma once
// The picture dialog: shows a picture scaled into a box, loads it from a file, saves it,
// clears it or pastes it from the clipboard. It edits a picture object, a page's background,
// or a picture the caller hands in and reads back.
#include "core/export/obj_editor_form.h"
#include "platform/rtl/ansi_string.h"

#include <memory>

class QPushButton;
class QScrollArea;
class TKXCustomPage;
class TPicture;
class TKXView;

class TKXPictureEditorForm : public TKXObjEditorForm {
    Q_OBJECT
  public:
    explicit TKXPictureEditorForm(QWidget* parent = nullptr);
    ~TKXPictureEditorForm() override;

    // The picture object's picture; OK writes it back. The modal result.
    int ShowEditor(TKXView* view) override;
    // The report page's background picture; OK writes it back. The modal result (Cancel for
    // any other page).
    int EditPageBackground(TKXCustomPage* page);
    // A copy of the caller's picture; after OK (ShowModal) the caller reads Picture().
    void SetPicture(const TPicture* picture);
    TPicture& Picture() const { return *FPicture; }

    // What the open dialog's filter shows after the "picture files" text; the bitmap property
    // editor sets " (*.bmp)|*.bmp" before showing.
    AnsiString FileFilter;

    // Loads the file into the picture; raises the picture's error for a file it cannot read,
    // leaving the picture as it was.
    void LoadPicture(const AnsiString& fileName);

    QScrollArea* ScrollBox = nullptr;
    QWidget* PaintBox = nullptr;
    QPushButton *LoadButton = nullptr, *SaveButton = nullptr, *ClearButton = nullptr;
    QPushButton *OkButton = nullptr, *CancelButton = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::unique_ptr<TPicture> FPicture;

    void PaintPicture();
    void PictureChanged();
    void LoadClicked();
    void SaveClicked();
    void PasteClipboard();
};
