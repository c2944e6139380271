// Reader of angle files.
#include <regdesc/matching/angle_file.h>

#include <cmath>

#include <regdesc/support/regular_file.h>
#include <regdesc/support/text_number_reader.h>

namespace regdesc {

bool readAngleFile(const char* path, std::vector<float>& angles, std::string& message) {
  angles.clear();
  std::string text;
  if (!isRegularFile(path) || !TextNumberReader::loadFile(path, text)) {
    message = std::string("cannot open angle file ") + path;
    return false;
  }
  TextNumberReader input(std::move(text));
  std::vector<float> result;
  for (;;) {
    float angle = 0, scale = 0;
    if (!(input >> angle)) break;
    if (!(input >> scale) || !std::isfinite(angle) || !std::isfinite(scale)) {
      message = "bad angle file (line " + std::to_string(result.size() + 1) + "): " + path;
      return false;
    }
    result.push_back(angle);
  }
  // The reader stops at the end of the text or at a word that is no number.
  if (!input.eof()) {
    message = "bad angle file (line " + std::to_string(result.size() + 1) + "): " + path;
    return false;
  }
  angles = std::move(result);
  return true;
}

}  // namespace regdesc
