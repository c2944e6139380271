// Reading the region file of a describing run.
#include <regdesc/tool/region_input.h>

#include <fstream>

#include <regdesc/features/feature_text_file.h>
#include <regdesc/support/regular_file.h>

namespace regdesc {

namespace {

// Prints the file name; false, after the error line, when it is no region file to read.
bool announce(const char* regions, std::ostream& out, std::ostream& err) {
  out << regions << "\n";
  if (!isRegularFile(regions) || !std::ifstream(regions)) {
    out.flush();
    err << "error: cannot open region file " << regions << std::endl;
    return false;
  }
  return true;
}

}  // namespace

bool readRegionFile(const char* regions, FeatureList& records, std::ostream& out,
                    std::ostream& err) {
  if (!announce(regions, out, err)) return false;
  loadFeatures(regions, records, 1, out);
  out << records.size() << "\n";
  return true;
}

bool readRegionCircles(const char* regions, std::vector<RegionCircle>& circles, std::ostream& out,
                       std::ostream& err) {
  if (!announce(regions, out, err)) return false;
  scanFeatures(regions, 1, out, [&](const FeatureDescriptor& record) {
    circles.push_back({record.getX(), record.getY(), record.getScale()});
  });
  out << circles.size() << "\n";
  return true;
}

}  // namespace regdesc
