/*
 * Builds the about box entirely in its constructor, with labels at set positions and one OK button
 * that ends the dialog with mrOk.
 */
#include "designer/dialogs/about_form.h"

#include "core/base/ui_helpers.h"
#include "designer/dialogs/dialog_parts.h"
#include "output/controls/dialog_support.h"
#include "platform/forms/modal_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

TKXFormAbout::TKXFormAbout(QWidget* parent) : QDialog(parent) {
    KXSetupOptionDialog(*this, "KXFormAbout", 0, 300, 140);
    // The caption's suffix is spelled as escaped bytes and converted at run time, so the encoding
    // of the source file cannot alter it.
    setWindowTitle(QApplication::applicationName() + KXUnicode("-\xB1\xA8\xB1\xED\xC9\xE8\xBC\xC6\xC6\xF7"));
    auto* name = KXPlaced(new QLabel("Kalvexitronia KXReport", this), 16, 16, 268, 20);
    name->setObjectName("ProductLabel");
    VersionLabel = KXPlaced(new QLabel("Version 5.11 (Build 2005.9.6)", this), 16, 44, 268, 20);
    VersionLabel->setObjectName("VersionLabel");
    OkButton = KXPlaced(KXNewCaptioned<QPushButton>(this, "OkButton", 47000), 112, 100, 75, 25);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
}
