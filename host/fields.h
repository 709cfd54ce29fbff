// fields.h - the names of a file's fields as the command shows them, and
// --select, which chooses fields by number, range or name: one rule for
// every command.
#pragma once

#include "host/records.h"

#include <string>
#include <vector>

// Names from the first row when the person says it holds names; every
// other field has the engine's generated name, its word for "field" and
// the number ("Feld 3"). Names are in the file's code page.
class FieldNames {
  public:
    explicit FieldNames(std::string prefix) : prefix_(std::move(prefix)) {}
    // The names row, read as a record.
    void setNamesRow(const RecordBuffer& row);
    bool hasNamesRow() const { return bNamesRow_; }
    // The fields the names row holds (its last field number).
    int namedCount() const { return static_cast<int>(names_.size()); }
    // The name of field n, from 1.
    std::string name(int n) const;
    // The field a UTF-8 name names: one of the names row, or a generated
    // name; 0 when none.
    int find(const std::string& utf8Name, int nFields) const;
    // What an unknown name is answered with: the closest name the file has
    // and the names it has (the first of them, when there are many).
    std::string unknownName(const std::string& utf8Name, int nFields) const;

  private:
    std::string prefix_;
    std::vector<std::string> names_;
    bool bNamesRow_ = false;
};

// A --select list: items separated by commas, each a field number from 1
// (3), a name, or a range of them (2-4, Name-Ort; 5- to the last field), in
// the order wanted; blanks around an item or a range's ends are no part of
// it. A number past the last field is refused, and so is 0; an unknown name
// is answered with the names the file has.
class Selection {
  public:
    // Throws UsageError naming command for a list it cannot read.
    Selection(const std::string& columns, const std::string& command);
    // The choice depends on the number of fields: an item holds a number
    // (a field number, a range, a generated name), which is checked
    // against it, or, without a row of names, every name is generated.
    bool needsFieldCount(bool bNamesRow) const;
    // The field numbers chosen, against the names and, when known (not 0),
    // the number of fields. Throws UsageError for a name no field has and
    // for a number beyond the known fields.
    std::vector<int> resolve(const FieldNames& names, int nFields) const;

  private:
    std::vector<std::string> items_; // UTF-8
    std::string command_;
};

// The fields of in at the given numbers, numbered 1, 2, ... in that order;
// a field the record lacks is left out, and with bKeepEmpty given as an
// empty text.
void selectFields(const RecordBuffer& in, const std::vector<int>& columns, bool bKeepEmpty,
                  RecordBuffer* lpOut);
