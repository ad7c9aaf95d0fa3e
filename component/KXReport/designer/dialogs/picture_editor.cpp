/*
 * Edits a picture in a working copy, FPicture, that can be loaded, saved, cleared or pasted and is
 * previewed at a size that fits the box. ShowEditor and EditPageBackground fill the copy through
 * SetPicture, run the dialog and hand it back only after OK, so cancelling leaves the object or
 * page as it was. Changes lead to PictureChanged, through OnChange or a direct call, which updates
 * the Save button and asks for a repaint.
 */
#include "designer/dialogs/picture_editor.h"

#include "core/base/resource_manager.h"
#include "core/objects/picture_view.h"
#include "core/pages/page.h"
#include "designer/dialogs/dialog_parts.h"
#include "output/controls/dialog_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace {

constexpr int BoxSide = 235;

// "Text|*.a;*.b|Other|*.*" as Qt's name filters: each text with its masks in brackets, unless
// the text ends in brackets of its own.
QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    // Texts and masks come in pairs; a last text without a mask is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i].trimmed();
        // Qt separates masks with spaces, so "Other|*.a;*.b" becomes "Other (*.a *.b)". A text
        // such as "Pictures (*.bmp)" is taken as it is and its mask part is ignored.
        filters << (text.endsWith(')') ? text : text + " (" + QString(parts[i + 1]).replace(';', ' ') + ")");
    }
    return filters;
}

// The rectangle the picture takes in the box: centred at its own size when it fits, else
// scaled to the box's width (wider than high) or height, from the top left.
QRect PictureBounds(int width, int height, QSize box) {
    // In a box of 235 by 235, a picture of 100 by 50 goes to 67, 92 at its own size.
    if (width <= box.width() && height <= box.height())
        return QRect((box.width() - width) / 2, (box.height() - height) / 2, width, height);
    // Multiplying before dividing keeps the ratio in whole numbers: 470 by 100 in a box of 235 by
    // 235 becomes 235 by 50.
    if (width > height) return QRect(0, 0, box.width(), height * box.width() / width);
    return QRect(0, 0, width * box.height() / height, box.height());
}

} // namespace

TKXPictureEditorForm::TKXPictureEditorForm(QWidget* parent)
    : TKXObjEditorForm(parent), FPicture(std::make_unique<TPicture>()) {
    // The first text begins with a space because LoadClicked puts a caption from the string table
    // in front of it. It ends in a bracket, so NameFilters adds no masks to it.
    FileFilter =
        " (*.bmp *.ico *.wmf *.emf *.jpg)|*.bmp;*.ico;*.wmf;*.emf;*.jpg|" + KXAnsi(KXText(47221)) + "|*.*";
    KXSetupOptionDialog(*this, "Picture", 45460, 349, 279);
    ScrollBox = KXPlaced(new QScrollArea(this), 8, 8, BoxSide, BoxSide);
    ScrollBox->setObjectName("ScrollBox");
    PaintBox = new QWidget;
    PaintBox->setObjectName("PaintBox");
    PaintBox->installEventFilter(this);
    // The paint box always takes the size of the visible area, so the picture is scaled to fit and
    // not scrolled. setWidget also makes the scroll area the owner of PaintBox, which is created
    // without a parent.
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setWidget(PaintBox);
    const auto button = [this](const char* name, int text, int y) {
        auto* pushButton = KXPlaced(new QPushButton(KXText(text), this), 254, y, 87, 25);
        pushButton->setObjectName(name);
        return pushButton;
    };
    LoadButton = button("LoadButton", 45462, 8);
    SaveButton = button("SaveButton", 45465, 38);
    ClearButton = button("ClearButton", 45463, 68);
    KXAddOkCancel(*this, 106, 250, OkButton, CancelButton);
    // Loading and saving can throw, and Qt does not support exceptions that leave a slot, hence
    // the KXGuarded wrapper around these two handlers.
    connect(LoadButton, &QPushButton::clicked, this, KXGuarded([this] { LoadClicked(); }));
    connect(SaveButton, &QPushButton::clicked, this, KXGuarded([this] { SaveClicked(); }));
    // There is no direct call to PictureChanged here, so the refresh depends on OnChange.
    connect(ClearButton, &QPushButton::clicked, this, [this] { FPicture->Assign(nullptr); });
    FPicture->OnChange = [this](TObject*) { PictureChanged(); };
    PictureChanged();
}

TKXPictureEditorForm::~TKXPictureEditorForm() {
    // The handler uses this form and its widgets, so it is detached before FPicture is destroyed
    // and can no longer call into a form that is going away.
    FPicture->OnChange = nullptr;
}

int TKXPictureEditorForm::ShowEditor(TKXView* view) {
    auto* pictureView = dynamic_cast<TKXPictureView*>(view);
    if (!pictureView) return mrCancel;
    SetPicture(&pictureView->Picture());
    const int result = ShowModal();
    if (result != mrOk) return result;
    KXNotifyBeforeChange();
    // Only the given view receives the picture, not the rest of the selection.
    pictureView->SetPicture(FPicture.get());
    KXNotifyAfterChange();
    return result;
}

int TKXPictureEditorForm::EditPageBackground(TKXCustomPage* customPage) {
    auto* page = dynamic_cast<TKXReportPage*>(customPage);
    if (!page) return mrCancel;
    SetPicture(&page->BackPicture());
    const int result = ShowModal();
    if (result != mrOk) return result;
    KXNotifyBeforeChange();
    page->SetBackPicture(FPicture.get());
    KXNotifyAfterChange();
    return result;
}

void TKXPictureEditorForm::SetPicture(const TPicture* picture) {
    FPicture->Assign(picture);
    PictureChanged();
}

// Only the picture kinds a report can store load; any other file is refused with the message
// of the string table, naming its extension.
void TKXPictureEditorForm::LoadPicture(const AnsiString& fileName) {
    const AnsiString extension = ExtractFileExt(fileName);
    // The check goes by the extension and comes before loading, so a refused file leaves the
    // current picture in place.
    if (!GraphicClassOfExtension(extension)) {
        AnsiString message = KXLoadText(49001);
        const size_t at = message.find("%s");
        // Without a %s in the text the message is used unchanged.
        if (at != AnsiString::npos) message.replace(at, 2, extension);
        throw EInvalidGraphic(message);
    }
    FPicture->LoadFromFile(fileName);
    PictureChanged();
}

void TKXPictureEditorForm::PictureChanged() {
    SaveButton->setEnabled(FPicture->Graphic() != nullptr);
    PaintBox->update();
}

void TKXPictureEditorForm::LoadClicked() {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(KXText(47216) + KXUnicode(FileFilter)));
    if (ShowModalDialog(dialog) != mrOk || dialog.selectedFiles().isEmpty()) return;
    LoadPicture(KXAnsi(dialog.selectedFiles().front()));
}

void TKXPictureEditorForm::SaveClicked() {
    const TGraphic* graphic = FPicture->Graphic();
    if (!graphic) return;
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Filter and default suffix follow the class of the graphic held, so the suggested file name
    // fits the format of the picture.
    dialog.setNameFilters(NameFilters(KXUnicode(GraphicFilter(&graphic->ClassInfo()))));
    dialog.setDefaultSuffix(KXUnicode(GraphicExtension(&graphic->ClassInfo())));
    if (ShowModalDialog(dialog) != mrOk || dialog.selectedFiles().isEmpty()) return;
    FPicture->SaveToFile(KXAnsi(dialog.selectedFiles().front()));
}

void TKXPictureEditorForm::PasteClipboard() {
    const QImage image = QApplication::clipboard()->image();
    // A clipboard without an image leaves the current picture alone instead of clearing it.
    if (image.isNull()) return;
    TBitmap bitmap;
    bitmap.SetImage(image);
    FPicture->Assign(&bitmap);
}

void TKXPictureEditorForm::keyPressEvent(QKeyEvent* event) {
    // The modifiers must match exactly, so Ctrl+Shift+V does not paste. Other keys go on to the
    // base class, which keeps the usual dialog keys working.
    const bool paste = (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier) ||
                       (event->key() == Qt::Key_V && event->modifiers() == Qt::ControlModifier);
    if (paste)
        PasteClipboard();
    else
        TKXObjEditorForm::keyPressEvent(event);
}

bool TKXPictureEditorForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PaintBox && event->type() == QEvent::Paint) {
        PaintPicture();
        // Returning true ends the handling of the event, so the widget's own paint code does not
        // run after PaintPicture.
        return true;
    }
    return TKXObjEditorForm::eventFilter(watched, event);
}

void TKXPictureEditorForm::PaintPicture() {
    QPainter painter(PaintBox);
    painter.fillRect(PaintBox->rect(), PaintBox->palette().color(QPalette::Window));
    const TGraphic* graphic = FPicture->Graphic();
    // A missing graphic and one without content both show the text in place of a picture.
    if (!graphic || graphic->Empty()) {
        painter.drawText(PaintBox->rect(), Qt::AlignCenter, KXText(47076));
        return;
    }
    QImage image(PaintBox->size(), QImage::Format_RGB32);
    // The picture may cover only part of the box or have transparent areas, so the image starts
    // out in the window colour.
    image.fill(PaintBox->palette().color(QPalette::Window));
    {
        // The block ends the canvas's life before the finished image is drawn on the widget.
        TCanvas canvas(&image);
        const QRect r = PictureBounds(graphic->Width(), graphic->Height(), PaintBox->size());
        // QRect's right and bottom are the last pixels inside, while TRect's edges lie one past
        // them. A left of 67 and a width of 100 give right() 166, so 167 is passed; without the +
        // 1 the picture would lose a column and a row.
        graphic->Draw(canvas, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    }
    painter.drawImage(0, 0, image);
}
