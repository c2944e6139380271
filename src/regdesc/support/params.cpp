// Params: entries, their file format, and the list-file reader.
#include <regdesc/support/params.h>

#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include <regdesc/support/regular_file.h>

namespace regdesc {

namespace {

char null_text[] = "null";  // the shared text of numeric entries

constexpr int params_max_length = params_text_capacity - 1;

// A new buffer holding text cut to params_max_length characters.
char* newBuffer(const char* text) {
  char* buffer = new char[params_text_capacity];
  const std::size_t length = strnlen(text, params_max_length);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return buffer;
}

// Reads one line, keeping its first params_max_length characters and discarding the
// rest up to and including the newline. False at end of file with nothing read.
bool readLine(std::istream& input, std::string& line) {
  line.clear();
  int c = input.get();
  if (c == std::char_traits<char>::eof()) return false;
  for (; c != std::char_traits<char>::eof() && c != '\n'; c = input.get())
    if (line.size() < static_cast<std::size_t>(params_max_length)) line += static_cast<char>(c);
  return true;
}

// The part of key from its first '.' on; null when it has none.
const char* keySuffix(const char* key) { return std::strchr(key, '.'); }

bool hasSuffix(const char* key, const char* suffix) {
  const char* own = keySuffix(key);
  return own != nullptr && std::strcmp(own, suffix) == 0;
}

// Keys are compared as they are stored, cut to params_max_length characters.
bool sameKey(const char* stored, const char* key) {
  return std::strncmp(stored, key, params_max_length) == 0;
}

}  // namespace

Params::~Params() {
  for (char* name : names) delete[] name;
  for (char* text : texts)
    if (text != null_text) delete[] text;
}

void Params::put(const char* key, double value) {
  bool found = false;
  for (std::size_t i = 0; i < names.size(); i++) {
    if (sameKey(names[i], key)) {
      values[i] = value;
      found = true;
    }
  }
  if (found) return;
  names.push_back(newBuffer(key));
  values.push_back(value);
  texts.push_back(null_text);
}

void Params::put(const char* key, const char* text) {
  bool found = false;
  for (std::size_t i = 0; i < names.size(); i++) {
    if (!sameKey(names[i], key)) continue;
    found = true;
    if (texts[i] == null_text) {
      texts[i] = newBuffer(text);
    } else {
      const std::size_t length = strnlen(text, params_max_length);
      std::memmove(texts[i], text, length);
      texts[i][length] = '\0';
    }
  }
  if (found) return;
  names.push_back(newBuffer(key));
  values.push_back(0.0);
  texts.push_back(newBuffer(text));
}

double Params::getValue(const char* key) {
  for (std::size_t i = 0; i < names.size(); i++)
    if (sameKey(names[i], key)) return values[i];
  std::cout << key << " not found in params " << std::endl;
  return 0.0;
}

char* Params::getString(const char* key) {
  for (std::size_t i = 0; i < names.size(); i++)
    if (sameKey(names[i], key)) return texts[i];
  std::cout << key << " not found in params " << std::endl;
  return nullptr;
}

// Every pass of the loop consumes at least one line, so the file is read to its end
// whatever the lines hold.
void Params::load(const char* path) {
  std::cout << "Loading parameters from " << path << " ..." << std::flush;
  std::ifstream input;
  if (isRegularFile(path)) input.open(path);
  if (!input.is_open() || !input) {
    std::cout << "no file " << path << std::endl;
    return;
  }
  std::string key;
  bool haveKey = readLine(input, key);
  while (haveKey) {
    if (keySuffix(key.c_str()) == nullptr) {
      haveKey = readLine(input, key);
      continue;
    }
    if (hasSuffix(key.c_str(), ".char")) {
      std::string text;
      if (readLine(input, text)) put(key.c_str(), text.c_str());
      haveKey = readLine(input, key);
      continue;
    }
    // One number; blank lines before it are skipped and the rest of its line dropped.
    input >> std::ws;
    std::string valueLine;
    if (!readLine(input, valueLine)) break;
    std::istringstream number(valueLine);
    double value;
    if (number >> value) {
      put(key.c_str(), value);
      haveKey = readLine(input, key);
    } else {
      key = valueLine;  // no number: the line is the next key
    }
  }
  std::cout << "done" << std::endl;
}

void Params::save(const char* path) {
  std::cout << "Saving parameters in " << path << " ..." << std::flush;
  std::ofstream output(path, std::ios::out | std::ios::trunc);
  if (!output) std::cout << "error opening " << path << std::endl;
  output << std::fixed << std::setprecision(6);
  for (std::size_t i = 0; i < names.size(); i++) {
    output << names[i] << '\n';
    if (hasSuffix(names[i], ".int") || hasSuffix(names[i], ".float"))
      output << values[i] << '\n';
    else if (hasSuffix(names[i], ".char"))
      output << texts[i] << '\n';
  }
  output.close();
  std::cout << "done" << std::endl;
}

void Params::loadFileNames(const char* path, std::vector<char*>& fileNames) {
  std::cout << "Loading filenames from " << path << "... " << std::flush;
  std::ifstream input;
  if (isRegularFile(path)) input.open(path);
  if (!input.is_open() || !input) {
    std::cout << "no file " << path << std::endl;
    return;
  }
  std::string line;
  // A line that starts with a NUL byte would read as an empty name: skipped like an
  // empty line.
  while (readLine(input, line))
    if (!line.empty() && line[0] != '\0') fileNames.push_back(newBuffer(line.c_str()));
  std::cout << fileNames.size() << " files done." << std::endl;
}

}  // namespace regdesc
