/*
 * Lets the user look at, copy or clear the document of an OLE object in a modal window. ShowEditor
 * copies the view's container into the form's own one, and the painting, the pop-up menu and the
 * buttons work on that copy alone. Closing with mrOk copies the object back to the view; any other
 * result leaves the view's document unchanged. Insert and Edit end in a message, since no document
 * server can be started.
 */
#include "addins/ole/ole_form.h"

#include "addins/ole/ole_view.h"
#include "output/controls/dialog_support.h"
#include "platform/graphics/canvas.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

namespace {

// The container's window: the document's picture in its size mode, and the pop-up menu.
class ContainerView : public QWidget {
  public:
    ContainerView(TOleContainer& container, std::function<void(QMenu&)> fillPopup, QWidget* parent)
        : QWidget(parent), FContainer(container), FFillPopup(std::move(fillPopup)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        // Drawn off screen first because the drawing call takes a TCanvas, here one over a QImage;
        // the finished image then covers the whole widget. Without an object the window is plain
        // white.
        QImage image(size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        if (FContainer.HasObject()) {
            TCanvas canvas(&image);
            FContainer.DrawContent(canvas, {0, 0, width(), height()});
        }
        QPainter(this).drawImage(0, 0, image);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        FFillPopup(menu);
        menu.exec(event->globalPos());
    }

  private:
    TOleContainer& FContainer;
    std::function<void(QMenu&)> FFillPopup;
};

} // namespace

KX_DEFINE_CLASS(TKXOleForm, TObject)

void KXShowNoOleServer(QWidget* parent) {
    KXMessageBox(parent, QString::fromUtf8("此系统没有 OLE 服务程序，不能插入或激活 OLE 对象。"),
                 KXText(45550), QMessageBox::Information, QMessageBox::Ok);
}

TKXOleForm::TKXOleForm(QWidget* parent) : QDialog(parent) {
    KXSetupDialog(*this, 45550, 434, 297);
    FView = KXPlaced(new ContainerView(
                         FContainer, [this](QMenu& menu) { FillPopup(menu); }, this),
                     0, 0, 340, 297);
    auto* insert = KXPlaced(new QPushButton(KXText(45551), this), 348, 8, 78, 25);
    auto* edit = KXPlaced(new QPushButton(KXText(45552), this), 348, 40, 78, 25);
    auto* close = KXPlaced(new QPushButton(KXText(45553), this), 348, 72, 78, 25);
    connect(insert, &QPushButton::clicked, this, KXGuarded([this] { Insert(); }));
    connect(edit, &QPushButton::clicked, this, KXGuarded([this] { Edit(); }));
    connect(close, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
}

// Assign carries the object, so the size mode is copied separately; only the object goes back to
// the view. BeforeChange has to come before the view's container is altered and AfterChange once
// that is done. A view without a report or an open designer is changed without these two calls.
bool TKXOleForm::ShowEditor(TKXOLEView& view) {
    FContainer.Assign(&view.OleContainer());
    FContainer.SizeMode = view.OleContainer().SizeMode;
    if (ShowModalDialog(*this) != mrOk) return false;
    TKXViewDesigner* designer = view.Report() ? view.Report()->Designer() : nullptr;
    if (designer) designer->BeforeChange();
    view.OleContainer().Assign(&FContainer);
    FContainer.DestroyObject();
    if (designer) designer->AfterChange();
    return true;
}

void TKXOleForm::Insert() {
    KXShowNoOleServer(this);
}

void TKXOleForm::Edit() {
    if (FContainer.HasObject()) KXShowNoOleServer(this);
}

// No verbs and nothing to paste: documents have no servers here. The picture can still be
// copied, and the document cleared.
void TKXOleForm::FillPopup(QMenu& menu) {
    menu.addAction(KXText(45554), this, KXGuarded([this] { Insert(); }));
    if (!FContainer.HasObject()) return;
    // The clipboard gets the picture at the view's current pixel size, not at the document's
    // natural size.
    menu.addAction(KXText(45556), this, KXGuarded([this] {
                       QImage image(FView->size(), QImage::Format_RGB32);
                       image.fill(Qt::white);
                       TCanvas canvas(&image);
                       FContainer.DrawContent(canvas, {0, 0, image.width(), image.height()});
                       QApplication::clipboard()->setImage(image);
                   }));
    // Clears the form's copy only; the view loses its document when the window is left with Close.
    menu.addAction(KXText(45557), this, KXGuarded([this] {
                       FContainer.DestroyObject();
                       FView->update();
                   }));
    menu.addAction(KXText(45558), this, KXGuarded([this] { KXShowNoOleServer(this); }));
}
