// Params: a named-parameter set, keys of the form name.kind mapped to a number
// (".int", ".float") or a text (".char"), with a plain-text file format. The colour LBP
// features and the segment descriptors read their settings from it. Also the reader of
// list files of names. All messages go to standard output.
#pragma once

#include <vector>

namespace regdesc {

// Keys, texts and list-file names are held in buffers of this size: longer ones are cut
// to params_text_capacity - 1 characters.
constexpr int params_text_capacity = 512;

class Params {
 public:
  Params() = default;
  ~Params();
  Params(const Params&) = delete;
  Params& operator=(const Params&) = delete;

  // Every entry with this key gets value; without one, a new entry (key, value, "null")
  // is appended.
  void put(const char* key, double value);
  // Every entry with this key gets a copy of text; without one, a new entry
  // (key, 0, text) is appended. An entry made by the numeric put gets its own text.
  void put(const char* key, const char* text);
  // The value of the first entry with key; 0 and the line
  // key + " not found in params " when there is none.
  double getValue(const char* key);
  // The text of the first entry with key ("null" for numeric entries); a null pointer
  // and the same line when there is none.
  char* getString(const char* key);

  // Adds or updates entries from a parameter file: a key line, then for ".char" keys
  // the text line and for any other key with a '.' one number. Lines without a '.' are
  // skipped; a value that is not a number is dropped with its key, and the line is
  // taken as the next key.
  void load(const char* path);
  // Writes every entry: the key line, then the value with 6 decimals for ".int" and
  // ".float" keys or the text for ".char" keys; other keys get no value line.
  void save(const char* path);
  // Appends every non-empty line of a list file to fileNames, each in a new buffer of
  // params_text_capacity characters that the caller owns. Lines that are empty or start
  // with a NUL byte are skipped. Like load, a name that is not a regular file is
  // "no file".
  void loadFileNames(const char* path, std::vector<char*>& fileNames);

  int getSize() const { return static_cast<int>(names.size()); }

 private:
  // Entry i is (names[i], values[i], texts[i]). Keys and the texts of text entries are
  // owned buffers; numeric entries share the constant text "null".
  std::vector<char*> names;
  std::vector<double> values;
  std::vector<char*> texts;
};

}  // namespace regdesc
