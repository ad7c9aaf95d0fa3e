/*
 * Dump runs the embedded Python script on one workbook and parses its printed output into an array
 * with one object per sheet, whose cells are keyed "row,column" from zero; Compact then flattens
 * any part of it into a string to compare.
 */
#pragma once
// Reading exported workbooks back with independent readers: xlrd gives every sheet's name,
// size, merges, page breaks and cells (type, value, font, borders, fill, alignment) as JSON.
#include "../../../../platform/storage/external_reader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <string>

// Without formatting_info xlrd loads no fonts, borders or merges. Blank cells that carry only a
// format are kept, so their frames can be checked. Merges are half-open: [0,1,1,3] is row 0,
// columns 1 and 2.
inline const char* XlrdDump = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = []
for sheet in book.sheets():
    cells = {}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = book.xf_list[cell.xf_index]
            b = xf.border
            cells["%d,%d" % (r, c)] = {
                "type": cell.ctype, "value": cell.value,
                "font": book.font_list[xf.font_index].name,
                "format": book.format_map[xf.format_key].format_str,
                "borders": [b.left_line_style, b.top_line_style, b.right_line_style, b.bottom_line_style],
                "fill": [xf.background.fill_pattern,
                         list(book.colour_map.get(xf.background.pattern_colour_index) or [])],
                "align": [xf.alignment.hor_align, xf.alignment.vert_align, xf.alignment.text_wrapped]}
    out.append({"name": sheet.name, "rows": sheet.nrows, "cols": sheet.ncols,
                "merged": sorted(list(m) for m in sheet.merged_cells),
                "breaks": [b[0] for b in sheet.horizontal_page_breaks],
                "cells": cells})
print(json.dumps(out, ensure_ascii=False))
)";

// A missing module or output that is not JSON gives an empty array, so check the size before
// indexing.
inline QJsonArray Dump(const QString& fileName) {
    if (!RequirePythonModule("xlrd", "python3-xlrd")) return {};
    return QJsonDocument::fromJson(RunPython(XlrdDump, {fileName})).array();
}

inline std::string Compact(const QJsonValue& value) {
    if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    return value.toVariant().toString().toStdString();
}

// A file that cannot be opened reads the same as an empty one.
inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

