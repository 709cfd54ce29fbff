// charset_names.h - the names Windows gives its code pages, shared by
// both targets: Windows takes an encoding by number, iconv by name.
#pragma once

#include <string>
#include <vector>

// A name as it is compared: lower case, without '-', '_', '.' and blanks.
std::string charsetKey(const std::string& name);

// The code page numbers a name stands for, the most usual first ("euc-jp":
// 20932, 51932); "cp54936", "windows-1252", "ibm037" and "850" give their
// number. Empty when the name is neither.
std::vector<unsigned> charsetCodePages(const std::string& name);

// The name iconv knows a Windows code page by ("GB18030" for 54936); ""
// when the table has none.
std::string charsetIconvName(unsigned uCodePage);
