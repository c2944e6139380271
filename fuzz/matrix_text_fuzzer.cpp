// Matrix text files. Matrix::read ends the process (the library's French message and
// abort) on every malformed text by design, so the harness reads through tryRead, the
// same parser with the error returned, and checks that a refusal names one of read's
// messages. operator>> is fuzzed on a matrix that already has its size, the form that
// cannot meet a negative count (a header "[ -1 2 ]" aborts, as documented).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include <regdesc/support/matrix.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::istringstream input(text);
    regdesc::Matrix m;
    const char* message = nullptr;
    if (m.tryRead(input, &message)) {
      double sum = 0;
      for (int i = 1; i <= m.rows(); ++i)
        for (int j = 1; j <= m.cols(); ++j) sum += m(i, j);
      std::ostringstream out;
      m.write(out, 1);
      (void)sum;
    } else {
      regdesc::fuzz::require(message != nullptr &&
                                 (std::strcmp(message, "format de fichier de matrice invalide") == 0 ||
                                  std::strncmp(message, "allocation matrice", 18) == 0),
                             "tryRead refused without read's message");
      regdesc::fuzz::require(m.rows() == 0 && m.cols() == 0, "refused matrix not empty");
    }
  }
  {
    std::istringstream input(text);
    char first = 0;
    // A leading "[" gives the size: kept out, since a negative one aborts by design.
    if (input >> first && first == '[') return 0;
    input.clear();
    input.seekg(0);
    regdesc::Matrix m(3, 2, 0.0);
    input >> m;
    regdesc::fuzz::require(m.rows() == 3 && m.cols() == 2, "operator>> resized a sized matrix");
  }
  return 0;
}
