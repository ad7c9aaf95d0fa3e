#pragma once
// What the print, page setup and progress windows share: captions from the UI texts, the
// engine's dialog font, fixed placement of controls at the positions their forms were designed
// with, and message boxes that tests answer through the modal-dialog hook.
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/message_loop.h"

#include <QMessageBox>
#include <QString>

class QLabel;
class QWidget;

// UI text `number` as Unicode.
QString KXText(int number);

// A fixed-size dialog of the given client size, with the dialog font, the caption of UI text
// `captionText` (none for 0), centred on the screen when shown.
void KXSetupDialog(QDialog& dialog, int captionText, int width, int height);
void KXCentreOnScreen(QWidget& window);

// The control at the bounds its form was designed with.
template <class T> T* KXPlaced(T* control, int x, int y, int width, int height) {
    control->setGeometry(x, y, width, height);
    return control;
}

// A slot that runs `action` guarded, so that an engine error ends in the error box and never
// crosses Qt's event loop. Whatever the signal carries is left to the action to read.
template <class F> auto KXGuarded(F action) {
    return [action = std::move(action)] { CallGuarded(action); };
}

// A label with UI text `number` at (x, y), sized to its text.
QLabel* KXMakeLabel(QWidget* parent, int number, int x, int y);

// Shows a message box modally and returns mrOk, mrYes, mrNo or mrCancel for the button pressed.
TModalResult KXMessageBox(QWidget* parent, const QString& text, const QString& caption,
                          QMessageBox::Icon icon, QMessageBox::StandardButtons buttons);
