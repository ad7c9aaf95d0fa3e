/*
 * Turns UI texts, code page 936 strings and dataset field names into Qt strings for the dialogs.
 */
#include "data/editors/editor_support.h"

#include "output/controls/dialog_support.h"
#include "platform/db/dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

QString KXDCaption(int number, const char* designed) {
    const QString text = KXText(number);
    return text.isEmpty() ? QString::fromUtf8(designed) : text;
}

QStringList KXDUnicodeList(const TStrings& strings) {
    QStringList list;
    for (int i = 0; i < strings.Count(); ++i)
        list << cp936::ToUnicode(strings.Strings(i));
    return list;
}

QStringList KXDFieldNames(TDataSet& dataSet) {
    TStringList names;
    try {
        // Definitions are read only for a closed dataset without persistent fields.
        if (!dataSet.Active() && dataSet.PersistentFields().empty()) dataSet.FieldDefs().Update();
        dataSet.GetFieldNames(names);
    } catch (const std::exception&) {
        // Drops names gathered before the failure, so a partial list is not returned.
        names.Clear();
    }
    return KXDUnicodeList(names);
}
