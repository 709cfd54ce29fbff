// line_check.h - whether a file's lines and its records are the same.
//
// The engine's modes for the last record and for a record by number count
// lines, while reading record by record passes over rows without data and
// keeps a quoted line break inside its field. The two agree only when
// every line of the file is one record with data.
#pragma once

#include <string>

// True when every line of the file holds some data (not only delimiters,
// or in comma mode blanks), every line but the last ends with a line end,
// and no double quote appears anywhere, so no field can span lines. False also when the file
// cannot be read. *lpnLines receives the number of lines when given.
bool linesAreRecords(const std::string& path, bool bCommaMode, long* lpnLines = nullptr);
