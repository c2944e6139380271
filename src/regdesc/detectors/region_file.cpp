// Region files from detected regions.
#include <regdesc/detectors/region_file.h>

#include <fstream>

namespace regdesc {

void writeRegionText(const FeatureList& regions, std::ostream& out, int formatFlag) {
  // "1.0": a region file's dimension, written as the format's files have always shown it.
  out << "1.0\n" << regions.size() << '\n';
  for (FeatureDescriptor* r : regions) {
    if (formatFlag != 0)
      r->writeCommon(out);
    else
      r->write(out);
  }
}

bool writeRegionFile(const FeatureList& regions, const std::string& path, int formatFlag,
                     std::string& error) {
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  if (out) {
    writeRegionText(regions, out, formatFlag);
    out.close();
  }
  if (!out) {
    error = "cannot write region file: " + path;
    return false;
  }
  return true;
}

}  // namespace regdesc
