#pragma once
// Helpers every dialog of the engine uses: captions from the UI texts, screen text measuring,
// enabling groups of controls, and window placement kept in the settings.
#include "platform/rtl/ansi_string.h"

#include <initializer_list>

class QObject;
class QWidget;
class TFont;
class TObject;

// "Software\YXO SoftWare\Kalvex Itronia": the settings key below which the preview, the
// designers and window placement live.
AnsiString KXRegistryRoot();

// Loads text `number` and, when it is not empty and the object has a published string
// property of that name (Caption, Hint, Text ...), assigns it. Anything else changes nothing.
void KXSetTextProperty(TObject* object, std::string_view propName, int number);
// The same for a Qt widget: Caption is its text (its title for a window), Hint its tool tip,
// Text its text, and any other name a Qt property of that name that holds text.
void KXSetTextProperty(QObject* object, std::string_view propName, int number);
// A new control of type T named `name`, its caption the UI text `number` (none for 0).
template <class T> T* KXNewCaptioned(QWidget* parent, const char* name, int number) {
    auto* widget = new T(parent);
    widget->setObjectName(name);
    if (number) KXSetTextProperty(widget, "Caption", number);
    return widget;
}

// Measured on the screen at 96 pixels per inch with a copy of the font.
int KXTextWidth(std::string_view text, const TFont& font);
int KXTextHeight(std::string_view text, const TFont& font);

// Labels get the grey or window text colour, other controls the button-face or window
// background; all get `enabled`.
void KXEnableControls(std::initializer_list<QWidget*> controls, bool enabled);
// Every child of the container, deepest first: edits and combo boxes get the inactive-border
// or window background; all get `enabled`. The container itself is left alone.
void KXEnableChildControls(QWidget* container, bool enabled);

// Window placement under KXRegistryRoot() + subKey, section "Form\" + the window's class name:
// XPosition, YPosition, Width, Height and Maximized.
void KXSaveFormPosition(std::string_view subKey, const QWidget& form);
// Reads the placement back; values missing from the settings keep the window's own. Never
// maximizes: a stored false makes the window normal, the caller maximizes when it wants.
void KXRestoreFormPosition(std::string_view subKey, QWidget& form);
