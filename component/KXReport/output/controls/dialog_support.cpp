/*
 * Helpers that give the dialogs a common look and turn numbered UI texts into Unicode captions,
 * labels and message boxes. Texts pass through KXText, which decodes them from code page 936.
 */
#include "output/controls/dialog_support.h"

#include "core/base/resource_manager.h"
#include "platform/rtl/codepage.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

QString KXText(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

void KXSetupDialog(QDialog& dialog, int captionText, int width, int height) {
    SetDialogFont(dialog, KXLoadText);
    if (captionText) dialog.setWindowTitle(KXText(captionText));
    dialog.setFixedSize(width, height);
    // Group captions sit on the frame line, so controls placed just below a caption stay
    // inside the frame.
    dialog.setStyleSheet("QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
                         "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }");
    // Changing window flags hides a visible widget in Qt, so set the dialog up before showing it.
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
}

// Uses the window's current size, so call it once the size is final. Without a screen the window
// stays where it is.
void KXCentreOnScreen(QWidget& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect area = screen->availableGeometry();
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

QLabel* KXMakeLabel(QWidget* parent, int number, int x, int y) {
    auto* label = new QLabel(KXText(number), parent);
    label->move(x, y);
    // No layout manages the label, so it must take its size from the text here.
    label->adjustSize();
    return label;
}

TModalResult KXMessageBox(QWidget* parent, const QString& text, const QString& caption,
                          QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, parent);
    SetDialogFont(box, KXLoadText);
    const int result = ShowModalDialog(box);
    // A person presses a standard button; the test hook answers with a modal result.
    switch (result) {
    case QMessageBox::Ok:
        return mrOk;
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    case QMessageBox::Cancel:
        return mrCancel;
    case QMessageBox::YesToAll:
        return mrAll;
    // Values without a case pass through unchanged, which is how a modal result from the test hook
    // reaches the caller.
    default:
        return result;
    }
}
