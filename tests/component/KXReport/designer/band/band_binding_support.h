#pragma once
// Binding what is drawn in the band designer to data with the mouse and keys: a data band to a
// data set in its data-source dialog, a memo to a field from the drop-down list of its button.
#include "band_designer_support.h"
#include "designer/dialogs/band_editor.h"

#include <QListWidget>
#include <QSpinBox>

// Double-clicks the title strip of the page's band of that type and picks `source` in its
// data-source dialog: the data set of that name, or for a number the virtual data set of that
// many records. Then clicks the empty place `empty`.
inline void BindBand(TKXDesignerForm& form, TKXCustomPage& page, int bandType, const QString& source,
                     QPoint empty) {
    TKXCustomBandView* band = BandOfType(page, bandType);
    ASSERT_NE(band, nullptr);
    PushModalAnswer([source](QDialog& dialog) {
        auto* editor = dynamic_cast<TKXBandEditorForm*>(&dialog);
        if (!editor) {
            ADD_FAILURE() << "not the data-source dialog: " << dialog.objectName().toStdString();
            return mrCancel;
        }
        QListWidget& list = *editor->SourceList;
        bool isCount = false;
        source.toInt(&isCount);
        // The second row is the virtual data set of a record count.
        const QList<QListWidgetItem*> items =
            isCount ? QList<QListWidgetItem*>{list.item(1)} : list.findItems(source, Qt::MatchExactly);
        if (items.size() != 1) {
            QStringList offered;
            for (int i = 0; i < list.count(); ++i)
                offered << list.item(i)->text();
            ADD_FAILURE() << source.toStdString() << " is not offered: " << offered.join(", ").toStdString();
            return mrCancel;
        }
        MouseClickAt(list.viewport(), list.visualItemRect(items.front()).center());
        if (isCount) {
            editor->CountEdit->selectAll();
            QTest::keyClicks(editor->CountEdit, source);
        }
        QTest::mouseClick(editor->OkButton, Qt::LeftButton);
        return editor->result();
    });
    DoubleClickAt(form, QPoint(4, band->GetZoomedCoord(kxciBottom) - 4), empty);
    EXPECT_EQ(PendingModalAnswers(), 0);
}

// Draws a memo and binds it to `field` from the drop-down list that its button opens.
inline void DrawFieldMemo(TKXDesignerForm& form, TKXCustomPage& page, QRect rect, const QString& field,
                          QPoint empty) {
    TKXView* memo = DrawMemo(form, page, rect, {}, empty);
    ASSERT_NE(memo, nullptr);
    MouseClickAt(form.Area(), empty);
    const int right = memo->GetZoomedCoord(kxciLeft) + memo->GetZoomedCoord(kxciWidth);
    MouseClickAt(form.Area(), QPoint(right - 6, memo->GetZoomedCoord(kxciTop) + 6));
    auto* list = form.Area()->findChild<QListWidget*>("DropDownList");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible()) << field.toStdString();
    const QList<QListWidgetItem*> items = list->findItems(field, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << field.toStdString();
    MouseClickAt(list->viewport(), list->visualItemRect(items.front()).center());
    EXPECT_FALSE(list->isVisible());
}
