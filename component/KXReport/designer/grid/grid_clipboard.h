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

// Raises EReadError unless the block agrees with itself: at most KXMaxPastedCells cells, sizes
// a grid can take, records that cover exactly its cells, each ending where it says and reading
// back to its own bytes, objects with plausible names, merge flags that match the ranges; a
// grid of the block's size then reads it. The cost follows the block's size alone.
void KXCheckGridCellBlock(const QByteArray& bytes);
