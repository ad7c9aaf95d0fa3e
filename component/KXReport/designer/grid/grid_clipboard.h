#pragma once
// Cell blocks on the clipboard ("YXO_KXGrid_CopyFormat"), checked whole before a paste changes
// the grid.
#include <QByteArray>
#include <QString>

#include <cstdint>

// The most cells a pasted block may announce (its width times its height).
constexpr int64_t KXMaxPastedCells = 65536;

// The clipboard's type name of the grid's cell blocks.
QString KXGridClipboardType();

// Reads the block into a grid of its own: raises EReadError when the block announces more
// cells than KXMaxPastedCells or than its records hold, or when a record cannot be read.
void KXCheckGridCellBlock(const QByteArray& bytes);
