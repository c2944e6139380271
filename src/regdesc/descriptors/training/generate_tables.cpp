// regdesc_generate_tables: writes every generated table of descriptors/tables/ (the
// trained principal-component tables and the local-jet kernels) into one folder.
// `make tables` runs it on examples/ and descriptors/tables/; the test
// descriptors_tables_regenerate runs it into a scratch folder and compares the files.
//
// Usage: regdesc_generate_tables EXAMPLES_DIR OUTPUT_DIR
#include <iostream>

#include "table_generators.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " EXAMPLES_DIR OUTPUT_DIR" << std::endl;
    return 1;
  }
  const bool written = regdesc::training::writeJetKernelTables(argv[2]) &&
                       regdesc::training::writePcaTables(argv[1], argv[2]);
  return written ? 0 : 1;
}
