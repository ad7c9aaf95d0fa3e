#pragma once
// What the dataset dialogs share: captions from the UI texts with the designed text in their
// place when the table has none, and list widgets filled from string lists.
#include "platform/rtl/ansi_string.h"

#include <QString>
#include <QStringList>

class TStrings;

// UI text `number`, or `designed` when the table has no such text.
QString KXDCaption(int number, const char* designed);
// The strings as Unicode.
QStringList KXDUnicodeList(const TStrings& strings);
// The field names of the dataset, from its definitions when it is closed; none when they
// cannot be read.
class TDataSet;
QStringList KXDFieldNames(TDataSet& dataSet);
