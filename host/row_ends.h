// row_ends.h - where the rows of a DOS file end, one after another, as the
// engine's reading core finds them: what tells a line end that ends a row
// from one inside a quoted field, for converting only the former.
#pragma once

#include "host/core_file.h"

#include <cstdint>
#include <string>

class RowEnds {
  public:
    // The rows of the file at path read in comma mode (else tab mode).
    RowEnds(const std::string& path, const std::string& shown, bool bCommaMode);

    // The offset just past the next row's last byte (its line end, when it
    // has one); kNone once no row remains.
    uint64_t next();
    static constexpr uint64_t kNone = UINT64_MAX;

  private:
    CoreFile file_;
    bool bDone_ = false;
};
