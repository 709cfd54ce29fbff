// recordseek.h - the stream set on a row with data by its number, through
// the record index (recordindex.h): from the nearest entry at or before it,
// or from where the stream stands when that is nearer, reading forward the
// rows between without delivering them.
#pragma once

#include "delimfae/context.h"

#include <cstdint>

namespace reading {

// Makes the stream stand after row with data lRows (counted from the top,
// the row of names included), so that the next record read is row lRows +
// 1. False when the file has fewer rows with data; the stream then stands
// at the end.
bool standAfterRow(FaeContext& ctx, uint32_t lRows);
// The stream at the end of the file: the next record read is none.
void standAtEnd(FaeContext& ctx);
// Every row with data of the file, counted to its end where the index does
// not know them yet; the stream stands anywhere afterwards.
uint32_t rowsWithData(FaeContext& ctx);
// Whether the first row of the file holds data; read when the index does
// not know.
bool firstRowHasData(FaeContext& ctx);

} // namespace reading
