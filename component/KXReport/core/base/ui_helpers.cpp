/*
 * Connects the engine's UI texts, colours and settings to dialogs, for both class-library objects
 * and Qt widgets. Captions are loaded by number and set through run-time property lookup, so an
 * object that lacks the property is left alone. Form positions are written and read under the same
 * key and section, which both functions build with KXRegistryRoot and sectionOf.
 */
#include "core/base/ui_helpers.h"

#include "core/base/resource_manager.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/measure.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/typinfo.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

constexpr TTypeKinds kStringKinds = SetMember(tkString) | SetMember(tkLString) | SetMember(tkWString);

// Changes one role in a copy of the widget's palette, so its other colours stay as they are.
void setColorRole(QWidget* widget, QPalette::ColorRole role, TColor color) {
    QPalette palette = widget->palette();
    palette.setColor(role, ColorToQColor(color));
    widget->setPalette(palette);
}

bool isEdit(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// The Qt property that plays the part of a class-library text property on this object.
const char* qtTextProperty(const QObject* object, std::string_view propName) {
    // A window is tested first, since its caption is the window title whatever its class. Null
    // tells the caller to derive the Qt name itself.
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (SameText(propName, "Caption")) {
        if (widget && widget->isWindow()) return "windowTitle";
        if (qobject_cast<const QGroupBox*>(object)) return "title";
        return "text";
    }
    if (SameText(propName, "Hint")) return "toolTip";
    return nullptr;
}

// Uses the run-time class name from Qt's meta object; a form class without Q_OBJECT reports its
// base class and shares that section.
AnsiString sectionOf(const QWidget& form) {
    return AnsiString("Form\\") + form.metaObject()->className();
}

} // namespace

// Ends without a backslash, and the form position functions append subKey as it is, so a subKey
// has to bring its own.
AnsiString KXRegistryRoot() {
    return "Software\\YXO SoftWare\\Kalvex Itronia";
}

void KXSetTextProperty(TObject* object, std::string_view propName, int number) {
    const AnsiString text = KXLoadText(number);
    if (text.empty() || !object) return;
    if (const TPropInfo* prop = GetPropInfo(*object, propName, kStringKinds); prop && prop->Writable())
        SetStrProp(*object, *prop, text);
}

void KXSetTextProperty(QObject* object, std::string_view propName, int number) {
    const AnsiString text = KXLoadText(number);
    if (text.empty() || !object) return;
    const char* qtName = qtTextProperty(object, propName);
    // Qt looks property names up case-sensitively, so "Text" has to become "text".
    const std::string name = qtName ? std::string(qtName) : LowerCase(propName);
    const int index = object->metaObject()->indexOfProperty(name.c_str());
    if (index < 0) return;
    QMetaProperty property = object->metaObject()->property(index);
    // UI texts are in code page 936 and must be converted to Unicode for Qt.
    if (property.isWritable() && property.metaType().id() == QMetaType::QString)
        property.write(object, cp936::ToUnicode(text));
}

// The measuring canvas is shared and keeps the font of its last user, so the font is set before
// every measurement.
int KXTextWidth(std::string_view text, const TFont& font) {
    TCanvas& canvas = ScreenMeasureCanvas();
    canvas.SetFont(font);
    return canvas.TextWidth(AnsiString(text));
}

int KXTextHeight(std::string_view text, const TFont& font) {
    TCanvas& canvas = ScreenMeasureCanvas();
    canvas.SetFont(font);
    return canvas.TextHeight(AnsiString(text));
}

// The pointers are used unchecked, so the list must not contain null.
void KXEnableControls(std::initializer_list<QWidget*> controls, bool enabled) {
    for (QWidget* control : controls) {
        if (qobject_cast<QLabel*>(control)) {
            setColorRole(control, QPalette::WindowText, enabled ? clWindowText : clGrayText);
        } else {
            setColorRole(control, QPalette::Base, enabled ? clWindow : clBtnFace);
            setColorRole(control, QPalette::Window, enabled ? clWindow : clBtnFace);
        }
        control->setEnabled(enabled);
    }
}

void KXEnableChildControls(QWidget* container, bool enabled) {
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Edits are not descended into: a combo box may hold an inner line edit, and is handled as
        // one control.
        if (!child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty() && !isEdit(child))
            KXEnableChildControls(child, enabled);
        if (isEdit(child)) setColorRole(child, QPalette::Base, enabled ? clWindow : clInactiveBorder);
        child->setEnabled(enabled);
    }
}

void KXSaveFormPosition(std::string_view subKey, const QWidget& form) {
    TRegIniFile settings(KXRegistryRoot() + AnsiString(subKey));
    const AnsiString section = sectionOf(form);
    // A maximized form saves its normal bounds, so that it has a sensible size to return to.
    const QRect bounds = form.isMaximized() ? form.normalGeometry() : form.geometry();
    settings.WriteInteger(section, "XPosition", bounds.x());
    settings.WriteInteger(section, "YPosition", bounds.y());
    settings.WriteInteger(section, "Width", bounds.width());
    settings.WriteInteger(section, "Height", bounds.height());
    settings.WriteBool(section, "Maximized", form.isMaximized());
}

void KXRestoreFormPosition(std::string_view subKey, QWidget& form) {
    TRegIniFile settings(KXRegistryRoot() + AnsiString(subKey));
    const AnsiString section = sectionOf(form);
    // The default true leaves the window state alone when nothing is stored. The mask clears only
    // the maximized flag, and this happens before the current geometry is read as the fallback for
    // missing values.
    if (!settings.ReadBool(section, "Maximized", true))
        form.setWindowState(form.windowState() & ~Qt::WindowMaximized);
    const QRect current = form.geometry();
    const int width = settings.ReadInteger(section, "Width", current.width());
    const int height = settings.ReadInteger(section, "Height", current.height());
    const int top = settings.ReadInteger(section, "YPosition", current.y());
    const int left = settings.ReadInteger(section, "XPosition", current.x());
    form.setGeometry(left, top, width, height);
}
