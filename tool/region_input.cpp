// Reading the region file of a describing run.
#include <regdesc/tool/region_input.h>

#include <fstream>

#include <regdesc/features/feature_text_file.h>
#include <regdesc/support/regular_file.h>

namespace regdesc {

bool readRegionFile(const char* regions, FeatureList& records, std::ostream& out,
                    std::ostream& err) {
  out << regions << "\n";
  // The type check comes first, so a directory is refused without opening it. The unnamed stream
  // only proves that the file can be opened.
  if (!isRegularFile(regions) || !std::ifstream(regions)) {
    // Flushed so that the name precedes the error when both streams share a terminal.
    out.flush();
    err << "error: cannot open region file " << regions << std::endl;
    return false;
  }
  loadFeatures(regions, records, 1, out);
  out << records.size() << "\n";
  return true;
}

}  // namespace regdesc
