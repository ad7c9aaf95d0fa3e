#pragma once
// The band designer window opened on a report (shown, not modal) and driven with the mouse
// and keys as a person would: dragging in the work area, drawing bands and memos with the
// palette, answering the dialogs they open.
#include "core/pages/band_view.h"
#include "core/report/report.h"
#include "designer/band/designer_window.h"
#include "designer/editors/band_types_dialog.h"
#include "designer/editors/memo_editor.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "platform/forms/modal_dialogs.h"
#include "support/band_designer_driver.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// The window as the report's entry points open it, without a modal run.
inline std::unique_ptr<TKXDesignerForm> ShowBandDesigner(TKXReport& report, bool editPrepared = false) {
    std::unique_ptr<TKXDesignerForm> form = OpenBandDesignerWindow(report, editPrepared);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
}

inline void CloseBandDesigner(TKXReport& report, std::unique_ptr<TKXDesignerForm>& form) {
    CloseBandDesignerWindow(report, form);
}

inline QPoint ViewCenter(const TKXView* view) {
    return {view->GetZoomedCoord(kxciLeft) + view->GetZoomedCoord(kxciWidth) / 2,
            view->GetZoomedCoord(kxciTop) + view->GetZoomedCoord(kxciHeight) / 2};
}

inline void MouseClickAt(QWidget* widget, QPoint at, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseMove(widget, at);
    QTest::mouseClick(widget, Qt::LeftButton, keys, at);
}

inline void MouseDrag(QWidget* area, QPoint from, QPoint to) {
    QTest::mouseMove(area, from);
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    QTest::mouseMove(area, (from + to) / 2);
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
}

// Answers the next file dialog by choosing `file` (with the filter at `filter`, from 0).
inline TModalAnswer ChooseFile(const QString& file, int filter = 0) {
    return [file, filter](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        files.selectNameFilter(files.nameFilters().value(filter));
        files.findChild<QLineEdit*>("fileNameEdit")->setText(file);
        return mrOk;
    };
}

// Draws a band with the palette's band tool at the height `top` and picks its type in the
// band-types dialog with the mouse.
inline void InsertBand(TKXDesignerForm& form, int bandType, int top) {
    QTest::mouseClick(form.ToolbarComponent->BandButton, Qt::LeftButton);
    PushModalAnswer([bandType](QDialog& dialog) {
        auto* types = dynamic_cast<TKXBandTypesForm*>(&dialog);
        if (!types) {
            ADD_FAILURE() << "not the band types dialog: " << dialog.objectName().toStdString();
            return mrCancel;
        }
        QRadioButton* choice = types->Buttons[size_t(bandType)];
        QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(8, choice->height() / 2));
        for (QPushButton* button : types->findChildren<QPushButton*>())
            if (button->text() == "确认") QTest::mouseClick(button, Qt::LeftButton);
        return types->result();
    });
    MouseDrag(form.Area(), {20, top}, {300, top + 24});
    EXPECT_EQ(PendingModalAnswers(), 0);
}

// Double-clicks at `at`, then clicks an empty place at `empty`, which leaves nothing selected.
inline void DoubleClickAt(TKXDesignerForm& form, QPoint at, QPoint empty = {300, 500}) {
    QTest::mouseDClick(form.Area(), Qt::LeftButton, {}, at);
    QTest::mouseClick(form.Area(), Qt::LeftButton, {}, empty);
}

// Draws a memo with the palette's memo tool; with a text, types it into the memo editor that a
// double click opens. Gives the memo drawn.
inline TKXView* DrawMemo(TKXDesignerForm& form, TKXCustomPage& page, QRect rect, const QString& text,
                         QPoint empty = {300, 500}) {
    const size_t before = page.ViewObjects().size();
    QTest::mouseClick(form.ToolbarComponent->MemoButton, Qt::LeftButton);
    MouseDrag(form.Area(), rect.topLeft(), rect.bottomRight());
    if (page.ViewObjects().size() != before + 1) {
        ADD_FAILURE() << "no memo drawn at " << rect.x() << "," << rect.y();
        return nullptr;
    }
    TKXView* memo = page.ViewObjects().back();
    if (text.isEmpty()) return memo;
    PushModalAnswer([text](QDialog& dialog) {
        auto* editor = dynamic_cast<TKXEditorForm*>(&dialog);
        if (!editor) {
            ADD_FAILURE() << "not the memo editor: " << dialog.objectName().toStdString();
            return mrCancel;
        }
        editor->Memo->setFocus();
        QTest::keyClicks(editor->Memo, text);
        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
        return editor->result();
    });
    DoubleClickAt(form, ViewCenter(memo), empty);
    EXPECT_EQ(PendingModalAnswers(), 0);
    return memo;
}

// The band of that type on the page, or null.
inline TKXCustomBandView* BandOfType(TKXCustomPage& page, int bandType) {
    for (TKXView* view : page.ViewObjects())
        if (auto* band = dynamic_cast<TKXCustomBandView*>(view); band && band->BandType == bandType)
            return band;
    return nullptr;
}

// The top of the page's band of that type, in work-area pixels.
inline int BandTop(TKXCustomPage& page, int bandType) {
    const TKXCustomBandView* band = BandOfType(page, bandType);
    if (!band) {
        ADD_FAILURE() << "no band of type " << bandType;
        return 0;
    }
    return band->GetZoomedCoord(kxciTop);
}
